#pragma once

#include <QStringList>
#include <QTextStream>

// quillform-cli check TEMPLATE [--left LB] [--right RB]: prints the template
// check's findings as JSON, {"template": PATH, "findings": [{"kind", "message",
// "position"}]}, where position is the 0-based place in the main text and
// null for a finding outside it. Returns 0 with or without findings, 1 when
// the template cannot be read, 2 for bad usage.
int RunCheck(const QStringList &args, QTextStream &out, QTextStream &err);

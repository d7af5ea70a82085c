#pragma once

#include <QStringList>
#include <QTextStream>

// Each command takes its own arguments (without the command name) and
// returns the exit status: 0 done, 1 failed, 2 bad usage.
int RunScanCommand(const QStringList &args, QTextStream &out, QTextStream &err);
int RunRtfCommand(const QStringList &args, QTextStream &out, QTextStream &err);
int RunBuildCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// One document per row of a CSV table; one JSON line per row on out.
int RunBatchCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// The template check's findings as JSON, {"template": PATH, "findings":
// [{"kind", "message", "position"}]}, where position is the 0-based place in
// the main text and null for a finding outside it; 0 with or without findings.
int RunCheckCommand(const QStringList &args, QTextStream &out, QTextStream &err);

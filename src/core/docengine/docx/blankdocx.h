#pragma once

#include <QByteArray>

// The package of a new, empty .docx document: one empty paragraph, an A4
// page and a minimal styles part.
QByteArray BlankDocxPackage();

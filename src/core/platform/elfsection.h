#pragma once

#include <QByteArray>
#include <QString>

// The bytes of the named section of an ELF file (32- or 64-bit, little
// endian); empty when the file is not such an ELF file or has no section of
// that name. Reads only the headers and that section. Throws Exception naming
// the file when it cannot be opened or read.
QByteArray ReadElfSection(const QString &fileName, const QByteArray &sectionName);

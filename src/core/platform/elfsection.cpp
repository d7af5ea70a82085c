/*
 * Reads one named section's bytes from an ELF file without loading the whole file. It reads the
 * 64-byte header, then the section header table, then the section-name string table, and returns
 * the first section whose name matches. Only little-endian files are read, 32- or 64-bit. A
 * malformed or out-of-range layout yields an empty result; only open, seek or short-read failures
 * throw Exception.
 */
#include "core/platform/elfsection.h"

#include "core/exception.h"

#include <QFile>
#include <QtEndian>

namespace {

// A section this program looks for is a few kilobytes; refuse to load more.
constexpr qint64 MaxSectionSize = 1024 * 1024;
// Section header tables of real executables hold a few dozen entries.
constexpr quint32 MaxSectionCount = 65535;

class TElfReader {
public:
    explicit TElfReader(const QString &fileName) : FFile(fileName), FName(fileName)
    {
        if (!FFile.open(QIODevice::ReadOnly))
            throw Exception(fileName + QStringLiteral(": ") + FFile.errorString());
        FSize = FFile.size();
    }

    // Bytes at [offset, offset + length); empty when that lies outside the file.
    QByteArray read(quint64 offset, quint64 length)
    {
        // The bounds test avoids overflowing offset + length. With FSize 100, offset 90 and length
        // 20, 20 > 10 gives empty.
        if (length == 0 || offset > quint64(FSize) || length > quint64(FSize) - offset)
            return {};
        if (!FFile.seek(qint64(offset)))
            throw Exception(FName + QStringLiteral(": ") + FFile.errorString());
        QByteArray data = FFile.read(qint64(length));
        if (data.size() != qsizetype(length))
            throw Exception(FName + QStringLiteral(": ") + FFile.errorString());
        return data;
    }

private:
    QFile FFile;
    QString FName;
    qint64 FSize = 0;
};

template<typename T>
T field(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<T>(data.constData() + offset);
}

struct TSectionHeader {
    quint32 Name = 0;
    quint64 Offset = 0;
    quint64 Size = 0;
};

} // namespace

QByteArray ReadElfSection(const QString &fileName, const QByteArray &sectionName)
{
    TElfReader reader(fileName);
    const QByteArray ident = reader.read(0, 64);
    // 52 bytes is the 32-bit ELF header, 64 the 64-bit one. ident[5] == 1 means little-endian, and
    // ident[4] is the class (1 for 32-bit, 2 for 64-bit).
    if (ident.size() < 52
        || !ident.startsWith("\x7f"
                             "ELF")
        || ident[5] != 1)
        return {};
    const bool is64 = ident[4] == 2;
    if (!is64 && ident[4] != 1)
        return {};
    if (is64 && ident.size() < 64)
        return {};

    // e_shoff, e_shentsize, e_shnum and e_shstrndx at their standard offsets for each class.
    const quint64 tableOffset = is64 ? field<quint64>(ident, 0x28) : field<quint32>(ident, 0x20);
    const quint16 entrySize = field<quint16>(ident, is64 ? 0x3A : 0x2E);
    const quint16 count = field<quint16>(ident, is64 ? 0x3C : 0x30);
    const quint16 namesIndex = field<quint16>(ident, is64 ? 0x3E : 0x32);
    // These are the standard section header sizes, so the reads at up to offset 0x20 + 8 stay
    // inside each entry.
    const quint16 minimumEntry = is64 ? 64 : 40;
    if (count == 0 || count > MaxSectionCount || entrySize < minimumEntry || namesIndex >= count)
        return {};

    // At most 65535 × 65535, so the product cannot overflow quint64. A table lying beyond the file
    // reads as empty.
    const QByteArray table = reader.read(tableOffset, quint64(count) * entrySize);
    if (table.isEmpty())
        return {};
    auto header = [&](quint32 index) {
        // Only indexes below count are passed, which keeps the entry inside the table.
        const qsizetype at = qsizetype(index) * entrySize;
        TSectionHeader h;
        h.Name = field<quint32>(table, at);
        h.Offset = is64 ? field<quint64>(table, at + 0x18) : field<quint32>(table, at + 0x10);
        h.Size = is64 ? field<quint64>(table, at + 0x20) : field<quint32>(table, at + 0x14);
        return h;
    };

    const TSectionHeader namesHeader = header(namesIndex);
    // The name table is capped before it is read.
    if (namesHeader.Size > MaxSectionSize)
        return {};
    const QByteArray names = reader.read(namesHeader.Offset, namesHeader.Size);
    for (quint32 i = 0; i < count; ++i) {
        const TSectionHeader h = header(i);
        // A name offset outside the table is skipped; if the name table read empty, every section
        // is skipped.
        if (h.Name >= quint64(names.size()))
            continue;
        // A name with no terminator runs to the end of the table.
        const qsizetype end = names.indexOf('\0', h.Name);
        const QByteArray name = names.mid(h.Name, (end < 0 ? names.size() : end) - h.Name);
        if (name != sectionName)
            continue;
        // An oversized matching section gives empty; no later section is tried.
        if (h.Size > MaxSectionSize)
            return {};
        return reader.read(h.Offset, h.Size);
    }
    return {};
}

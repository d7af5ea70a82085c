/*
 * Parses a version-information block, taken from an ELF section of the executable or from bytes in
 * memory, into the fixed file version, its flags and the string tables. The constructor and
 * FromData both store the raw bytes and call Parse. Parse picks the layout from the root header,
 * then walks the root's children with ReadHeader, passing StringFileInfo to ReadStringTables
 * (which calls ReadString for each string) and VarFileInfo to ReadTranslations. All readers move
 * one shared position by reference and check it with Has, so every offset is absolute within
 * FRawData. The accessors read only what a successful Parse filled in, including FFixedInfo, which
 * FixedField needs.
 */
#include "core/support/tfileversioninfo.h"

#include "core/platform/elfsection.h"

#include <QRegularExpression>
#include <QtEndian>

namespace {

constexpr qsizetype FixedInfoSize = 52;
constexpr quint32 FixedInfoSignature = 0xFEEF04BD;

qsizetype alignUp4(qsizetype pos)
{
    // Rounds up to the next multiple of 4, because blocks start on 4-byte boundaries of the data:
    // 5, 6 and 7 give 8, and 8 stays 8.
    return (pos + 3) & ~qsizetype(3);
}

// Keys are matched without regard to case, so "stringfileinfo" counts as "StringFileInfo".
bool sameKey(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

TFileVersionInfo::TFileVersionInfo(const QString &fileName)
{
    // An empty section counts as no version information, so Parse is never reached with no bytes.
    FRawData = ReadElfSection(fileName, QByteArray(SectionName));
    if (FRawData.isEmpty())
        throw EFileVersionInfo(QString::fromLatin1(NoVersionInfo));
    Parse();
}

TFileVersionInfo TFileVersionInfo::FromData(const QByteArray &rawData)
{
    TFileVersionInfo info;
    info.FRawData = rawData;
    if (rawData.isEmpty())
        throw EFileVersionInfo(QString::fromLatin1(NoVersionInfo));
    info.Parse();
    return info;
}

bool TFileVersionInfo::Has(qsizetype pos, qsizetype count) const
{
    // Compares count with the bytes left after pos instead of adding pos and count, which could
    // overflow for lengths read from the block.
    return pos >= 0 && count >= 0 && pos <= FRawData.size() && count <= FRawData.size() - pos;
}

bool TFileVersionInfo::ReadHeader(qsizetype &pos, TBlockHeader &header) const
{
    // The 32-bit layout has three 16-bit words (length, value length, type) before the key, and
    // the 16-bit layout has only two; in the 16-bit layout the type is taken as 1, text.
    const qsizetype fieldsSize = FWideLayout ? 6 : 4;
    if (!Has(pos, fieldsSize))
        return false;
    const char *data = FRawData.constData();
    header = TBlockHeader{};
    header.Start = pos;
    header.Length = qFromLittleEndian<quint16>(data + pos);
    header.ValueLength = qFromLittleEndian<quint16>(data + pos + 2);
    header.Type = FWideLayout ? qFromLittleEndian<quint16>(data + pos + 4) : 1;
    // A block may not claim more bytes than the data holds.
    if (header.Length == 0 || !Has(pos, header.Length))
        return false;
    pos += fieldsSize;

    // The key ends at the first zero, which is a UTF-16 unit in the 32-bit layout and a byte in
    // the 16-bit one; a key with no terminator inside the data fails the header.
    if (FWideLayout) {
        while (true) {
            if (!Has(pos, 2))
                return false;
            const char16_t c = qFromLittleEndian<quint16>(data + pos);
            pos += 2;
            if (c == 0)
                break;
            header.Key.append(QChar(c));
        }
    } else {
        const qsizetype end = FRawData.indexOf('\0', pos);
        if (end < 0)
            return false;
        header.Key = QString::fromLatin1(data + pos, end - pos);
        pos = end + 1;
    }
    // HeaderSize includes the padding up to the value. A 32-bit header at offset 0 with the
    // 15-character key VS_VERSION_INFO ends its key at 6 + 32 = 38, so the value starts at 40 and
    // HeaderSize is 40.
    pos = alignUp4(pos);
    header.HeaderSize = pos - header.Start;
    return true;
}

void TFileVersionInfo::Parse()
{
    // The third 16-bit word is the root's type in the 32-bit layout (0 or 1)
    // and the first key characters in the 16-bit one.
    if (!Has(0, 6))
        throw EFileVersionInfo(QString::fromLatin1(NoVersionInfo));
    // In the 16-bit layout the letters 'V' and 'S' read little-endian as 0x5356, so only a real
    // type word of 0 or 1 selects the wide layout.
    FWideLayout = qFromLittleEndian<quint16>(FRawData.constData() + 4) < 2;

    bool valid = false;
    qsizetype pos = 0;
    TBlockHeader root;
    // The root must be named VS_VERSION_INFO and carry exactly the 52-byte fixed information,
    // whose first word must be the signature; otherwise valid stays false and the parse throws.
    if (ReadHeader(pos, root) && sameKey(root.Key, "VS_VERSION_INFO") && root.ValueLength == FixedInfoSize
        && Has(pos, FixedInfoSize)) {
        FFixedInfo = pos;
        valid = FixedField(0) == FixedInfoSignature;
        pos = alignUp4(pos + FixedInfoSize);
    }

    const qsizetype rootEnd = root.Start + root.Length;
    // Children are read only up to the end that the root's length declares.
    while (valid && pos < rootEnd) {
        TBlockHeader child;
        if (!ReadHeader(pos, child)) {
            valid = false;
            break;
        }
        // Skips the child's own value so that pos lands on its first nested block; those nested
        // blocks fill the rest of the child's length, which is the length ReadStringTables is
        // given.
        pos += child.ValueLength;
        if (sameKey(child.Key, "StringFileInfo")) {
            valid = ReadStringTables(pos, child.Length - child.HeaderSize - child.ValueLength);
        } else if (sameKey(child.Key, "VarFileInfo")) {
            ReadTranslations(pos);
        } else {
            // A child with any other key ends the walk without failing the parse.
            break;
        }
    }
    if (!valid)
        throw EFileVersionInfo(QString::fromLatin1(NoVersionInfo));

    // Word 7 (the file flags) is masked by word 6 (the flags mask), so a flag counts only where
    // the mask also marks it.
    const quint32 flags = FixedField(7) & FixedField(6);
    static constexpr struct {
        quint32 FileFlag;
        TVersionFlag Flag;
    } FlagTable[] = {
        {0x01, TVersionFlag::vfDebug},      {0x10, TVersionFlag::vfInfoInferred}, {0x04, TVersionFlag::vfPatched},
        {0x02, TVersionFlag::vfPreRelease}, {0x08, TVersionFlag::vfPrivateBuild}, {0x20, TVersionFlag::vfSpecialBuild},
    };
    // The file's flag bits do not match TVersionFlag's values one for one, so each bit is
    // translated through the table; file bit 0x10, for example, sets vfInfoInferred, whose own
    // value is 0x02.
    for (const auto &entry : FlagTable)
        if (flags & entry.FileFlag)
            FVersionFlags |= entry.Flag;

    // Holds the strings of table FSelectedTable, each tagged with that table's language value
    // instead of its index; with no string table the list stays empty.
    FLanguageStrings.clear();
    if (FSelectedTable < FTableLanguages.size()) {
        for (const TVersionString &item : std::as_const(FAllStrings))
            if (item.Tag == quint32(FSelectedTable))
                FLanguageStrings.append({item.Text, FTableLanguages[FSelectedTable]});
    }
}

bool TFileVersionInfo::ReadStringTables(qsizetype &pos, qsizetype length)
{
    const qsizetype end = pos + length;
    while (pos < end) {
        TBlockHeader table;
        if (!ReadHeader(pos, table))
            return false;
        // The key must come out as eight hex digits once a "0x" and any non-hex characters are
        // removed; a table with a value or with another digit count fails the parse.
        QString key = table.Key;
        key.remove(QStringLiteral("0x"));
        static const QRegularExpression NotHex(QStringLiteral("[^0-9A-Fa-f]"));
        key.remove(NotHex);
        if (table.ValueLength != 0 || key.size() != 8)
            return false;
        // For the key "12345678", language is 0x1234 and code page is 0x5678, stored together as
        // 0x56781234 with the code page in the high half.
        const quint32 language = key.left(4).toUInt(nullptr, 16);
        const quint32 codePage = key.mid(4).toUInt(nullptr, 16);
        FTableLanguages.append(language + codePage * 65536);
        const qsizetype tableIndex = FTableLanguages.size() - 1;

        const qsizetype tableEnd = table.Start + table.Length;
        while (pos < tableEnd)
            if (!ReadString(pos, tableIndex))
                return false;
    }
    return true;
}

bool TFileVersionInfo::ReadString(qsizetype &pos, qsizetype tableIndex)
{
    TBlockHeader string;
    if (!ReadHeader(pos, string))
        return false;
    const char *data = FRawData.constData();
    QString value;
    // Type 1 is text. In the 32-bit layout ValueLength counts UTF-16 units, so twice as many bytes
    // must be present, and the value stops early at a zero unit.
    if (string.Type == 1) {
        if (string.ValueLength > 0) {
            if (FWideLayout) {
                if (!Has(pos, qsizetype(string.ValueLength) * 2))
                    return false;
                for (qsizetype i = 0; i < string.ValueLength; ++i) {
                    const char16_t c = qFromLittleEndian<quint16>(data + pos + 2 * i);
                    if (c == 0)
                        break;
                    value.append(QChar(c));
                }
            } else {
                const qsizetype zero = FRawData.indexOf('\0', pos);
                if (zero < 0)
                    return false;
                value = QString::fromLatin1(data + pos, zero - pos);
            }
        }
    } else if (string.Type == 0) {
        // Type 0 is binary. Only 1 to 4 bytes become a value, read little-endian and shown as "$"
        // plus upper-case hex padded to two digits per byte, so bytes 34 12 give "$1234"; other
        // sizes keep the name with an empty value.
        const qsizetype size = string.ValueLength;
        if (size >= 1 && size <= 4) {
            if (!Has(pos, size))
                return false;
            quint32 number = 0;
            for (qsizetype i = size - 1; i >= 0; --i)
                number = (number << 8) | quint8(data[pos + i]);
            value = QLatin1Char('$') + QString::number(number, 16).toUpper().rightJustified(size * 2, QLatin1Char('0'));
        }
    } else {
        return false;
    }
    // Whatever was read, the next string starts at this block's aligned end, so padding or a short
    // value never shifts the walk.
    pos = alignUp4(string.Start + string.Length);
    // Each string is kept as "Key=value", tagged with its table's index in TableLanguages.
    FAllStrings.append({string.Key + QLatin1Char('=') + value, quint32(tableIndex)});
    return true;
}

void TFileVersionInfo::ReadTranslations(qsizetype &pos)
{
    TBlockHeader header;
    // Only one Translation block is read; its 4-byte entries are taken as little-endian numbers,
    // stopping at the declared count or at the end of the data.
    if (!ReadHeader(pos, header) || !sameKey(header.Key, "Translation"))
        return;
    const qsizetype count = header.ValueLength / 4;
    for (qsizetype i = 0; i < count && Has(pos, 4); ++i, pos += 4)
        FTranslationIds.append(qFromLittleEndian<quint32>(FRawData.constData() + pos));
}

quint32 TFileVersionInfo::FixedField(int index) const
{
    return qFromLittleEndian<quint32>(FRawData.constData() + FFixedInfo + 4 * index);
}

QString TFileVersionInfo::FixedFileVersion() const
{
    const quint32 ms = FixedField(2);
    const quint32 ls = FixedField(3);
    return QStringLiteral("%1.%2.%3.%4").arg(ms >> 16).arg(ms & 0xFFFF).arg(ls >> 16).arg(ls & 0xFFFF);
}

QString TFileVersionInfo::LanguageString(const QString &name) const
{
    // The match includes the '=', so asking for "File" does not return the value of "FileVersion";
    // the first match wins.
    const QString prefix = name + QLatin1Char('=');
    for (const TVersionString &item : FLanguageStrings)
        if (item.Text.startsWith(prefix))
            return item.Text.mid(prefix.size());
    return {};
}

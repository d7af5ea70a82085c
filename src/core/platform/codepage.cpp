/*
 * Converts between Windows-1252 bytes and UTF-16 text. One 32-entry table covers 0x80..0x9F, and
 * every other byte equals its Latin-1 code point. Decoding is a table look-up per byte. Encoding
 * and the checks go through byteOf, which searches the table for any character outside the two
 * direct ranges.
 */
#include "core/platform/codepage.h"

#include <array>

namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns -1 for a character the code page lacks.
int byteOf(char16_t ch)
{
    // These code points are their own byte.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    // A match at index i is byte 0x80 + i.
    for (int i = 0; i < int(HighControlRange.size()); ++i) {
        if (HighControlRange[i] == ch)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

char16_t CodePage::toUnicode(unsigned char byte)
{
    // For example, byte 0x85 reads HighControlRange[5].
    if (byte >= 0x80 && byte <= 0x9F)
        return HighControlRange[byte - 0x80];
    return byte;
}

QString CodePage::toUnicode(QByteArrayView bytes)
{
    // One unit per byte, so the lengths match and every slot is written below.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = toUnicode(static_cast<unsigned char>(bytes[i]));
    return text;
}

QByteArray CodePage::fromUnicode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // A valid pair is consumed whole and gives one DefaultChar. A lone surrogate falls through
        // to byteOf, gets -1 and also gives DefaultChar.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i; // one character, one default byte
            bytes.append(DefaultChar);
            continue;
        }
        const int byte = byteOf(ch);
        bytes.append(byte < 0 ? DefaultChar : char(byte));
    }
    return bytes;
}

bool CodePage::canEncode(char16_t ch)
{
    return byteOf(ch) >= 0;
}

QString CodePage::unencodable(QStringView text)
{
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QStringView ch = text.mid(i, 1);
        // A surrogate pair is always reported, as one two-unit character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = text.mid(i, 2);
            ++i;
        } else if (canEncode(ch[0].unicode())) {
            continue;
        }
        // Repeats are dropped, so each character keeps the place where it first occurs.
        if (!found.contains(ch))
            found.append(ch);
    }
    return found;
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The single-byte code page at the database boundary: Windows-1252, the
// encoding of the profile databases that Western Windows installations wrote.
//
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control characters of the same value and back, as
// Windows' own conversion does. Every byte therefore reads as some character
// and writes back as the same byte, so no database content is lost on a round
// trip through the program.
namespace CodePage {

// Written for a character the code page cannot hold.
inline constexpr char DefaultChar = '?';

// The character of one byte.
char16_t toUnicode(unsigned char byte);

// Bytes to text; never fails.
QString toUnicode(QByteArrayView bytes);

// Text to bytes. A character outside the code page, including one outside the
// Basic Multilingual Plane, becomes one DefaultChar.
QByteArray fromUnicode(QStringView text);

// Whether the code page holds the character (a UTF-16 unit).
bool canEncode(char16_t ch);

// The distinct characters of the text that the code page cannot hold, in the
// order they first occur (a surrogate pair counts as one character). Empty
// when the text is stored unchanged.
QString unencodable(QStringView text);

} // namespace CodePage

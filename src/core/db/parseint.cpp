/*
 * Converts text to a 32-bit int in one pass over spaces, sign, radix prefix and digits. The value
 * is checked against a limit after every digit, so it never grows past 36 bits. The string
 * overload admits only ASCII and hands the bytes to the byte routine.
 */
#include "core/db/parseint.h"

#include <QByteArray>

#include <cstdint>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int> parseInt32(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;

    // A negative decimal may reach one more: -2147483648 passes with limit 0x80000000, while
    // 2147483648 fails. Hexadecimal may reach FFFFFFFF.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        if (value > limit)
            return std::nullopt;
    }
    // Negation and truncation happen in unsigned arithmetic. $FFFFFFFF keeps bits FFFFFFFF and
    // reads as -1, and -2147483648 gives bits 80000000, the minimum int.
    const auto bits = static_cast<std::uint32_t>(negative ? (0 - value) : value);
    return static_cast<int>(static_cast<std::int32_t>(bits));
}

std::optional<int> parseInt32(QStringView text)
{
    for (QChar ch : text) {
        if (ch.unicode() > 0x7F)
            return std::nullopt;
    }
    return parseInt32(QByteArrayView(text.toLatin1()));
}

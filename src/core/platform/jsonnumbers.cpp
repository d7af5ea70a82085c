/*
 * Copies JSON text byte by byte, tracking only whether it is inside a string, and wraps each run
 * of number characters met outside one in quotes.
 */
#include "core/platform/jsonnumbers.h"

namespace {

bool startsNumber(char c)
{
    return c == '-' || (c >= '0' && c <= '9');
}

bool inNumber(char c)
{
    return startsNumber(c) || c == '.' || c == 'e' || c == 'E' || c == '+';
}

} // namespace

QByteArray QuoteJsonNumbers(const QByteArray &json)
{
    QByteArray out;
    out.reserve(json.size() + 64);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            // An escaped character is copied together with its backslash, so an escaped quote does
            // not end the string.
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        if (!startsNumber(c)) {
            out += c;
            continue;
        }
        const qsizetype start = i;
        // A run starts at '-' or a digit and takes '.', 'e', 'E', '+' and '-', so [1.5e-3] becomes
        // ["1.5e-3"]; true, false and null never start one and are copied as they are.
        while (i + 1 < json.size() && inNumber(json[i + 1]))
            ++i;
        out += '"';
        out += json.mid(start, i - start + 1);
        out += '"';
    }
    return out;
}

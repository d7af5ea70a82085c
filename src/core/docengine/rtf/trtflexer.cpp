/*
 * Turns a byte buffer of RTF into tokens, one per call to next(), which first skips CR and LF and
 * then reads the byte at the shared position FPos as a brace, a text run, a \'hh escape, a control
 * symbol or a control word with an optional signed parameter and delimiting space. FPos then moves
 * past the token. The lexer keeps only a raw pointer into the caller's bytes, so the QByteArray
 * must outlive the lexer and every token whose Data points into it. skipBinary moves FPos over
 * \bin payloads for the caller. fail, failAt and refuse throw EWordError naming the file.
 */
#include "core/docengine/rtf/trtflexer.h"

#include "core/docengine/idocumentbackend.h"

#include <cstring>
#include <limits>

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns 0 to 15 for a hex digit of either case and -1 for anything else; for example 'B' | 0x20
// gives 'b', so the result is 11.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    const char lower = char(c | 0x20); // folds ASCII letters, and only them, onto a..z
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

} // namespace

bool TRtfToken::is(const char *word) const
{
    // Lengths are compared before the bytes, so "b" does not match a word that reads "bin". Tokens
    // of other types never match.
    return Type == ControlWord && int(std::strlen(word)) == Size && std::memcmp(word, Data, Size) == 0;
}

TRtfLexer::TRtfLexer(const QByteArray &data, QString fileName)
    : FData(data.constData()), FSize(int(data.size())), FFileName(std::move(fileName))
{
}

void TRtfLexer::fail(const QString &problem) const
{
    failAt(FPos, problem);
}

void TRtfLexer::failAt(int offset, const QString &problem) const
{
    throw EWordError(WordConst::ErrBadFile,
                     QStringLiteral("%1: damaged RTF at byte %2: %3").arg(FFileName).arg(offset).arg(problem));
}

void TRtfLexer::refuse(const QString &problem) const
{
    throw EWordError(WordConst::ErrBadFile, QStringLiteral("%1: %2").arg(FFileName, problem));
}

void TRtfLexer::skipBinary(qint64 count)
{
    // Comparing count with the bytes left, instead of adding it to FPos, cannot overflow. A
    // negative count is rejected as well.
    if (count < 0 || count > FSize - FPos)
        fail(QStringLiteral("\\bin data of %1 bytes runs past the end of the file").arg(count));
    FPos += int(count);
}

TRtfToken TRtfLexer::next()
{
    // CR and LF are not text in RTF; they only end lines of the file.
    while (FPos < FSize && (FData[FPos] == '\r' || FData[FPos] == '\n'))
        ++FPos;
    TRtfToken token;
    token.Start = FPos;
    if (FPos >= FSize) {
        token.End = FPos;
        return token;
    }
    const char c = FData[FPos];
    if (c == '{' || c == '}') {
        token.Type = c == '{' ? TRtfToken::OpenGroup : TRtfToken::CloseGroup;
        token.End = ++FPos;
        return token;
    }
    if (c != '\\') {
        // A text run ends at the next backslash, brace, CR or LF, or at the end of the data. It is
        // never empty, because the byte at FPos is none of these.
        int end = FPos;
        while (end < FSize) {
            const char b = FData[end];
            if (b == '\\' || b == '{' || b == '}' || b == '\r' || b == '\n')
                break;
            ++end;
        }
        token.Type = TRtfToken::TextRun;
        token.Data = FData + FPos;
        token.Size = end - FPos;
        token.End = FPos = end;
        return token;
    }

    // A backslash that is the last byte cannot start any token.
    if (FPos + 1 >= FSize)
        fail(QStringLiteral("the file ends in the middle of a control word"));
    const char first = FData[FPos + 1];
    if (!isLetter(first)) {
        if (first == '\'') {
            // The escape needs four bytes: the backslash, the quote and two digits.
            if (FPos + 4 > FSize)
                fail(QStringLiteral("the file ends inside a \\' escape"));
            const int high = hexValue(FData[FPos + 2]);
            const int low = hexValue(FData[FPos + 3]);
            if (high < 0 || low < 0)
                fail(QStringLiteral("invalid hex escape (\\' needs two hex digits)"));
            token.Type = TRtfToken::HexByte;
            // For example \'e9 gives 14 * 16 + 9 = 233.
            token.Param = high * 16 + low;
            token.End = FPos += 4;
            return token;
        }
        token.Type = TRtfToken::ControlSymbol;
        // A backslash before a line break becomes the symbol '\n', which the reader handles as a
        // paragraph end.
        token.Symbol = (first == '\r' || first == '\n') ? '\n' : first;
        token.End = FPos += 2;
        return token;
    }

    int p = FPos + 1;
    while (p < FSize && isLetter(FData[p]))
        ++p;
    token.Type = TRtfToken::ControlWord;
    token.Data = FData + FPos + 1;
    token.Size = p - FPos - 1;
    bool negative = false;
    // A '-' counts as a sign only when a digit follows it. After "\foo-x" the '-' stays for the
    // next text run.
    if (p < FSize && FData[p] == '-' && p + 1 < FSize && isDigit(FData[p + 1])) {
        negative = true;
        ++p;
    }
    if (p < FSize && isDigit(FData[p])) {
        // Out-of-range numbers saturate: the digits are still consumed, so a
        // hostile 1,000-digit parameter neither overflows nor desynchronises.
        qint64 value = 0;
        while (p < FSize && isDigit(FData[p])) {
            // Accumulation stops once the value passes INT_MAX, so it stays below roughly ten
            // times INT_MAX and fits in qint64. For example \fs99999999999 gives Param INT_MAX.
            if (value <= std::numeric_limits<int>::max())
                value = value * 10 + (FData[p] - '0');
            ++p;
        }
        if (negative)
            value = -value;
        value = qBound(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max()));
        token.HasParam = true;
        token.Param = int(value);
    }
    // Only one space is consumed as the delimiter. A second space is left as text.
    if (p < FSize && FData[p] == ' ') {
        token.Delimited = true;
        ++p;
    }
    token.End = FPos = p;
    return token;
}

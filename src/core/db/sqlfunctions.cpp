/*
 * Implements the collation and scalar SQL functions that RegisterSQLFunctions installs on a
 * connection. Arguments are read as code-page bytes through textArg, which keeps NULL apart from
 * empty text, and numeric arguments are parsed from that text form. Each registered scalar
 * callback is wrapped in guarded, which turns a thrown exception into the statement's error, and
 * text results leave through resultText. Case-insensitive comparisons convert both sides to
 * Unicode and use locale rules, while case folding and trimming work on the bytes directly.
 */
#include "core/db/sqlfunctions.h"

#include "core/db/parseint.h"
#include "core/db/wildmatch.h"
#include "core/exception.h"
#include "core/platform/codepage.h"
#include "core/platform/localetext.h"

#include <QByteArray>

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <optional>

namespace {

// A NULL argument is std::nullopt, not an empty text.
std::optional<QByteArrayView> textArg(sqlite3_value *value)
{
    // sqlite3_value_text turns a number into its text first; it has to run before
    // sqlite3_value_bytes so the byte count is that of the text form, terminator excluded.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    if (!text)
        return std::nullopt;
    return QByteArrayView(text, sqlite3_value_bytes(value));
}

QByteArrayView textOrEmpty(sqlite3_value *value)
{
    // NULL and empty text both become an empty view here.
    return textArg(value).value_or(QByteArrayView());
}

std::optional<int> intArg(sqlite3_value *value)
{
    const std::optional<QByteArrayView> text = textArg(value);
    // The text form is what gets parsed, so an integer argument 5 arrives as "5".
    return text ? parseInt32(*text) : std::nullopt;
}

int intArgOrFail(sqlite3_value *value, const char *error)
{
    const std::optional<int> number = intArg(value);
    // A NULL or unparsable count fails the whole statement with the caller's message instead of
    // falling back to a default.
    if (!number)
        throw Exception(QString::fromLatin1(error));
    return *number;
}

void resultText(sqlite3_context *context, QByteArrayView text)
{
    // An empty view may carry a null pointer, which the engine would turn into a NULL result; ""
    // keeps the result an empty text. SQLITE_TRANSIENT makes the engine copy the bytes, needed
    // because callers pass views of temporaries such as the case-folded arrays.
    sqlite3_result_text(context, text.isEmpty() ? "" : text.data(), int(text.size()), SQLITE_TRANSIENT);
}

int localeCompare(QByteArrayView a, QByteArrayView b)
{
    // Both sides go to Unicode so the locale's case-insensitive order applies instead of byte
    // order; StrEqu, StrPos and the ANSICmp collation all rely on it.
    return LocaleText::compareIgnoreCase(CodePage::toUnicode(a), CodePage::toUnicode(b));
}

using Function = void (*)(sqlite3_context *, sqlite3_value **);

// SQLite calls back from C: an exception must end here and become the
// statement's error.
template<Function F>
void guarded(sqlite3_context *context, int, sqlite3_value **argv) noexcept
{
    // The argument count is ignored: each function is registered with a fixed count, so argv holds
    // exactly that many values.
    try {
        F(context, argv);
    } catch (const std::bad_alloc &) {
        // Out of memory is reported with the engine's own error code, not as message text.
        sqlite3_result_error_nomem(context);
    } catch (const std::exception &e) {
        // With -1 the engine measures the message up to its terminator and keeps its own copy.
        sqlite3_result_error(context, e.what(), -1);
    }
}

// Collation callback: the sizes are byte counts and the texts carry no terminator.
int ansiCompare(void *, int sizeA, const void *a, int sizeB, const void *b) noexcept
{
    try {
        return localeCompare(QByteArrayView(static_cast<const char *>(a), sizeA),
                             QByteArrayView(static_cast<const char *>(b), sizeB));
    } catch (...) {
        // Only allocation can fail here. Bytes still order the two; "equal"
        // would merge different names in sorts and unique indexes.
        const int common = std::memcmp(a, b, size_t(qMin(sizeA, sizeB)));
        // Example: "ab" against "abc" has a common part of 0, so the result is 2 - 3 = -1 and the
        // shorter text sorts first.
        return common != 0 ? common : sizeA - sizeB;
    }
}

void hasText(sqlite3_context *context, sqlite3_value **argv)
{
    const std::optional<QByteArrayView> text = textArg(argv[0]);
    const std::optional<QByteArrayView> part = textArg(argv[1]);
    // NULL on either side or an empty part gives 0, so HasText(x, '') is never true.
    if (!text || !part || part->isEmpty()) {
        sqlite3_result_int(context, 0);
        return;
    }
    // Both sides are upper-cased in the code page so containment ignores case: HasText('Main St',
    // 'main') gives 1.
    const QByteArray upperText = LocaleText::toUpperAnsi(text->toByteArray());
    const QByteArray upperPart = LocaleText::toUpperAnsi(part->toByteArray());
    sqlite3_result_int(context, upperText.contains(upperPart) ? 1 : 0);
}

void strEqu(sqlite3_context *context, sqlite3_value **argv)
{
    const std::optional<QByteArrayView> a = textArg(argv[0]);
    const std::optional<QByteArrayView> b = textArg(argv[1]);
    int result = 0;
    // With NULLs: both NULL gives 0, only a NULL gives -1, only b NULL gives 1, so NULL orders
    // before any text.
    if (!a || !b)
        result = (a ? 1 : 0) - (b ? 1 : 0);
    else
        result = localeCompare(*a, *b);
    // The result is the comparison value (0 for equal), not a yes/no flag.
    sqlite3_result_int(context, result);
}

void strLen(sqlite3_context *context, sqlite3_value **argv)
{
    // Counts bytes; NULL counts as 0.
    sqlite3_result_int(context, int(textOrEmpty(argv[0]).size()));
}

void strPos(sqlite3_context *context, sqlite3_value **argv)
{
    const std::optional<QByteArrayView> part = textArg(argv[0]);
    const std::optional<QByteArrayView> text = textArg(argv[1]);
    int position = 0;
    if (part && text) {
        // Tries every byte offset with a window as long as part. Example: part 'bc' in 'ABCD'
        // matches at offset 1 and gives 2; no match or a NULL argument gives 0.
        for (qsizetype p = 0; p + part->size() <= text->size(); ++p) {
            if (localeCompare(text->sliced(p, part->size()), *part) == 0) {
                position = int(p + 1);
                break;
            }
        }
    }
    sqlite3_result_int(context, position);
}

void strLeft(sqlite3_context *context, sqlite3_value **argv)
{
    // A count of 0 or less gives ''; a count longer than the text gives all of it, so
    // StrLeft('abc', 5) is 'abc'.
    const int count = intArgOrFail(argv[1], "StrLeft: number expected");
    const QByteArrayView text = textOrEmpty(argv[0]);
    resultText(context, count <= 0 ? QByteArrayView() : text.first(qMin<qsizetype>(count, text.size())));
}

void strRight(sqlite3_context *context, sqlite3_value **argv)
{
    const int count = intArgOrFail(argv[1], "StrRight: number expected");
    const QByteArrayView text = textOrEmpty(argv[0]);
    // Takes the last count bytes: StrRight('ABCDEF', 2) is 'EF'.
    resultText(context, count < 1 ? QByteArrayView() : text.last(qMin<qsizetype>(count, text.size())));
}

void strMid(sqlite3_context *context, sqlite3_value **argv)
{
    qsizetype start = intArgOrFail(argv[1], "StrMid: number expected");
    const qsizetype count = intArgOrFail(argv[2], "StrMid: two numbers expected");
    const QByteArrayView text = textOrEmpty(argv[0]);
    // Positions before 1 are clamped to 1, so StrMid('ABCDEF', 0, 2) is 'AB'.
    if (start < 1)
        start = 1;
    // A start past the end or a count of 0 or less gives ''.
    if (start > text.size() || count <= 0) {
        resultText(context, QByteArrayView());
        return;
    }
    // Example: StrMid('ABCDEF', 3, 10) slices from offset 2 with length min(10, 6 - 3 + 1 = 4),
    // giving 'CDEF'.
    resultText(context, text.sliced(start - 1, qMin(count, text.size() - start + 1)));
}

enum class TrimEnds { Both, Left, Right };

template<TrimEnds Ends>
void strTrim(sqlite3_context *context, sqlite3_value **argv)
{
    // Blanks and control characters are the same bytes in the code page as
    // in UTF-16, so trimming the bytes equals trimming the text.
    QByteArrayView text = textOrEmpty(argv[0]);
    // Every byte from 0 to 32 counts as blank, so tabs, line breaks and NUL bytes go along with
    // spaces.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    // Ends is a template argument, so each registered variant runs only its own loops.
    if (Ends != TrimEnds::Right) {
        while (!text.isEmpty() && blank(text.front()))
            text = text.sliced(1);
    }
    if (Ends != TrimEnds::Left) {
        while (!text.isEmpty() && blank(text.back()))
            text.chop(1);
    }
    resultText(context, text);
}

void lower(sqlite3_context *context, sqlite3_value **argv)
{
    // The second argument exists only to select this function and is never read; NULL gives ''.
    resultText(context, LocaleText::toLowerAnsi(textOrEmpty(argv[0]).toByteArray()));
}

void upper(sqlite3_context *context, sqlite3_value **argv)
{
    resultText(context, LocaleText::toUpperAnsi(textOrEmpty(argv[0]).toByteArray()));
}

void matchWith(sqlite3_context *context, sqlite3_value **argv, bool caseSensitive, const char *emptyMaskError)
{
    // A NULL mask is taken as the empty mask, which is an error.
    const QByteArrayView mask = textOrEmpty(argv[0]);
    if (mask.isEmpty())
        throw Exception(QString::fromLatin1(emptyMaskError));
    // A NULL text is matched as empty text; caseSensitive is true for MatchMask and false for
    // MatchMaskText.
    sqlite3_result_int(context, WildMatch(mask, textOrEmpty(argv[1]), caseSensitive) ? 1 : 0);
}

void matchMask(sqlite3_context *context, sqlite3_value **argv)
{
    matchWith(context, argv, true, "empty MatchMask() mask");
}

void matchMaskText(sqlite3_context *context, sqlite3_value **argv)
{
    matchWith(context, argv, false, "empty MatchMaskText() mask");
}

void matchMaskEx(sqlite3_context *context, sqlite3_value **argv)
{
    QByteArrayView mask = textOrEmpty(argv[0]);
    // A leading ! turns off case and is stripped, so '!x' is matched as 'x' ignoring case; a mask
    // of only '!' is empty afterwards and fails.
    const bool ignoreCase = mask.startsWith('!');
    if (ignoreCase)
        mask = mask.sliced(1);
    if (mask.isEmpty())
        throw Exception(QStringLiteral("empty SQMatchMaskEx() mask"));
    // Since glob is registered with this function, X GLOB Y passes Y as the mask in argv[0] and X
    // as the text.
    sqlite3_result_int(context, WildMatch(mask, textOrEmpty(argv[1]), !ignoreCase) ? 1 : 0);
}

// One row of the registration table; callback has the engine's (context, argument count, values)
// form.
struct FunctionEntry {
    const char *name;
    int argumentCount;
    void (*callback)(sqlite3_context *, int, sqlite3_value **);
};

} // namespace

void RegisterSQLFunctions(sqlite3 *db)
{
    // With SQLITE_UTF8 the engine hands over the stored bytes unchanged, and here those are
    // code-page bytes.
    sqlite3_create_collation(db, "ANSICmp", SQLITE_UTF8, nullptr, ansiCompare);

    // Static, so the table is built once and shared by every connection.
    static const FunctionEntry functions[] = {
        {"HasText", 2, guarded<hasText>},
        {"StrEqu", 2, guarded<strEqu>},
        {"StrLen", 1, guarded<strLen>},
        {"StrPos", 2, guarded<strPos>},
        {"StrLeft", 2, guarded<strLeft>},
        {"StrRight", 2, guarded<strRight>},
        {"StrMid", 3, guarded<strMid>},
        {"StrTrim", 1, guarded<strTrim<TrimEnds::Both>>},
        {"StrTrimLeft", 1, guarded<strTrim<TrimEnds::Left>>},
        {"StrTrimRight", 1, guarded<strTrim<TrimEnds::Right>>},
        {"MatchMask", 2, guarded<matchMask>},
        {"MatchMaskText", 2, guarded<matchMaskText>},
        {"MatchMaskEx", 2, guarded<matchMaskEx>},
        // Two arguments, so the engine's one-argument lower and upper stay.
        {"lower", 2, guarded<lower>},
        {"upper", 2, guarded<upper>},
        // Replaces the engine's glob, and with it the GLOB operator.
        {"glob", 2, guarded<matchMaskEx>},
    };
    for (const FunctionEntry &f : functions) {
        // No user data and no step or final callbacks makes each one a scalar function;
        // registering a name and count the engine already has replaces the built-in, which is how
        // glob takes over.
        sqlite3_create_function(db, f.name, f.argumentCount, SQLITE_UTF8, nullptr, f.callback, nullptr, nullptr);
    }
}

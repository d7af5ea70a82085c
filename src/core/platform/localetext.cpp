/*
 * Wraps ICU for comparison and case mapping in the user's locale, using the root locale when none
 * is set. compareIgnoreCase uses a secondary-strength collator built once per thread, or Qt's
 * case-insensitive comparison when no collator can be made; toUpper and toLower map whole texts
 * through ICU strings. The Ansi variants map bytes through a 256-entry table built once per thread
 * from the code page, so each byte maps to exactly one byte.
 */
#include "core/platform/localetext.h"

#include "core/platform/codepage.h"

#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <QtGlobal>

#include <array>
#include <memory>

namespace {

icu::Locale userLocale()
{
    const icu::Locale &locale = icu::Locale::getDefault();
    // The C/POSIX locale collates by code point, upper case before lower, so
    // ignoring case would have no effect there; the root collation is the
    // neutral choice for a user who has set no language.
    if (qstrcmp(locale.getName(), "en_US_POSIX") == 0 || qstrlen(locale.getLanguage()) == 0)
        return icu::Locale::getRoot();
    return locale;
}

std::unique_ptr<icu::Collator> makeCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(userLocale(), status));
    // The locale may yield no collator; the root collation is tried next, and the result may still
    // be null.
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (collator) {
        // Secondary strength: base letters and accents count, case does not.
        collator->setStrength(icu::Collator::SECONDARY);
    }
    return collator;
}

// ICU rejects a null buffer even when its length is 0.
const UChar *icuBuffer(QStringView text)
{
    static const UChar empty = 0;
    return text.isEmpty() ? &empty : reinterpret_cast<const UChar *>(text.utf16());
}

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(icuBuffer(text), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

using ByteTable = std::array<char, 256>;

ByteTable makeCaseTable(bool upper)
{
    const icu::Locale locale = userLocale();
    ByteTable table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = char(b);
        // Each byte starts mapped to itself and changes only when its case partner is a single
        // character the code page can encode, so ß, which uppercases to SS, keeps its byte.
        const char16_t ch = CodePage::toUnicode(static_cast<unsigned char>(b));
        icu::UnicodeString s(static_cast<UChar>(ch));
        if (upper)
            s.toUpper(locale);
        else
            s.toLower(locale);
        if (s.length() == 1 && CodePage::canEncode(s.charAt(0))) {
            const char16_t mapped = s.charAt(0);
            table[b] = CodePage::fromUnicode(QStringView(&mapped, 1))[0];
        }
    }
    return table;
}

QByteArray mapBytes(QByteArray bytes, const ByteTable &table)
{
    // The table is indexed by the byte as unsigned, so bytes above 127 do not give negative
    // indexes.
    for (char &c : bytes)
        c = table[static_cast<unsigned char>(c)];
    return bytes;
}

} // namespace

int LocaleText::compareIgnoreCase(QStringView a, QStringView b)
{
    thread_local const std::unique_ptr<icu::Collator> collator = makeCollator();
    // Without a collator Qt's comparison is used, which ignores case but not the locale's rules;
    // its sign is folded to -1, 0 or 1.
    if (!collator) {
        const int r = a.compare(b, Qt::CaseInsensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        collator->compare(icuBuffer(a), int32_t(a.size()), icuBuffer(b), int32_t(b.size()), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

QString LocaleText::toUpper(const QString &text)
{
    icu::UnicodeString s = toIcu(text);
    // ICU's toUpper changes s in place and returns it, so the mapped text is what fromIcu turns
    // back into a QString.
    return fromIcu(s.toUpper(userLocale()));
}

QString LocaleText::toLower(const QString &text)
{
    icu::UnicodeString s = toIcu(text);
    return fromIcu(s.toLower(userLocale()));
}

QByteArray LocaleText::toLowerAnsi(QByteArray bytes)
{
    thread_local const ByteTable table = makeCaseTable(false);
    return mapBytes(std::move(bytes), table);
}

QByteArray LocaleText::toUpperAnsi(QByteArray bytes)
{
    thread_local const ByteTable table = makeCaseTable(true);
    return mapBytes(std::move(bytes), table);
}

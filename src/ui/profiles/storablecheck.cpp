/*
 * Collects the characters of the given texts that the code page cannot encode, each listed once,
 * and asks through the prompter whether to store the texts anyway. describe turns that set of
 * characters into the readable list shown in the question.
 */
#include "ui/profiles/storablecheck.h"

#include "core/platform/codepage.h"
#include "core/platform/iprompter.h"

namespace {

// "Ł" (U+0141): the code point too, as some of these characters are
// invisible or look like characters that can be stored.
QString describe(const QString &characters)
{
    QStringList named;
    for (qsizetype i = 0; i < characters.size();) {
        const char32_t code = characters.at(i).isHighSurrogate() && i + 1 < characters.size()
            ? QChar::surrogateToUcs4(characters.at(i), characters.at(i + 1))
            : char32_t(characters.at(i).unicode());
        // A code point above 0xFFFF came from a surrogate pair, so two QChars are consumed; a high
        // surrogate with nothing after it counts as one.
        const qsizetype width = code > 0xFFFF ? 2 : 1;
        named << QStringLiteral("\"%1\" (U+%2)")
                     .arg(characters.mid(i, width))
                     .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        i += width;
    }
    return named.join(QStringLiteral(", "));
}

} // namespace

bool ConfirmStorable(IPrompter &prompter, const QString &caption, const QStringList &texts)
{
    QString characters;
    for (const QString &text : texts) {
        const QString found = CodePage::unencodable(text);
        for (qsizetype i = 0; i < found.size();) {
            const qsizetype width = found.at(i).isHighSurrogate() && i + 1 < found.size() ? 2 : 1;
            const QString one = found.mid(i, width);
            // Comparing the whole one- or two-QChar piece keeps surrogate pairs together and lists
            // a character found in several texts only once.
            if (!characters.contains(one))
                characters += one;
            i += width;
        }
    }
    if (characters.isEmpty())
        return true;
    return prompter.confirm(caption,
                            QStringLiteral("The profile database cannot store these characters; they would be saved "
                                           "as \"?\":\n%1\n\nSave anyway?")
                                .arg(describe(characters)));
}

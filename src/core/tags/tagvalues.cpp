/*
 * Matches tag names against value keys at four levels of closeness, from exact spelling to
 * ASCII-case-folded and trimmed. Set stores each new key once in FValues and indexes it under
 * every form, and ValueFor looks a tag name up form by form so the closest spelling wins.
 */
#include "core/tags/tagvalues.h"

namespace {

char16_t foldAscii(char16_t c)
{
    // Only A to Z fold; accented and other non-ASCII letters keep their case.
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

QString foldedAscii(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded)
        c = QChar(foldAscii(c.unicode()));
    return folded;
}

// A name in the form of the given level of closeness (TagNameCloseness).
QString nameForm(const QString &name, int level)
{
    switch (level) {
    case 0: return name;
    case 1: return foldedAscii(name);
    case 2: return name.trimmed();
    default: return foldedAscii(name.trimmed());
    }
}

} // namespace

bool SameTagName(const QString &a, const QString &b)
{
    const QStringView x = QStringView(a).trimmed(), y = QStringView(b).trimmed();
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (foldAscii(x[i].unicode()) != foldAscii(y[i].unicode()))
            return false;
    return true;
}

int TagNameCloseness(const QString &key, const QString &tag)
{
    for (int level = 0; level < TTagValues::kForms; ++level)
        if (nameForm(key, level) == nameForm(tag, level))
            return level;
    return -1;
}

void TTagValues::Set(const QString &name, const QString &value)
{
    // A key spelled exactly as one already given overwrites its value in place, so no form's index
    // changes.
    const auto exact = FIndex[0].constFind(name);
    if (exact != FIndex[0].cend()) {
        FValues[*exact].second = value;
        return;
    }
    const qsizetype index = FValues.size();
    FValues.append({name, value});
    // A later key sharing a looser form takes that form over: after "Name" then "name ", form 3
    // ("name") points to the second.
    for (int level = 0; level < kForms; ++level)
        FIndex[level].insert(nameForm(name, level), index);
}

QString TTagValues::ValueFor(const QString &tagName, bool *found) const
{
    for (int level = 0; level < kForms; ++level) {
        const auto hit = FIndex[level].constFind(nameForm(tagName, level));
        if (hit != FIndex[level].cend()) {
            if (found)
                *found = true;
            return FValues[*hit].second;
        }
    }
    if (found)
        *found = false;
    return {};
}

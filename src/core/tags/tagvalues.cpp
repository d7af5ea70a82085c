#include "tags/tagvalues.h"

namespace {
char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
} // namespace

bool SameTagName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAscii(a[i].unicode()) != foldAscii(b[i].unicode()))
            return false;
    return true;
}

void TTagValues::Set(const QString &name, const QString &value)
{
    for (auto &entry : FValues) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    FValues.append({name, value});
}

QString TTagValues::ValueFor(const QString &tagName, bool *found) const
{
    const QPair<QString, QString> *folded = nullptr;
    for (const auto &entry : FValues) {
        if (entry.first == tagName) {
            if (found)
                *found = true;
            return entry.second;
        }
        if (SameTagName(entry.first, tagName))
            folded = &entry;
    }
    if (found)
        *found = folded != nullptr;
    return folded ? folded->second : QString();
}

#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// Tag names match values as the grid does: ASCII letters without regard to
// case, every other character exactly, and spaces around the name ignored
// ("{{ name }}", the habit of Jinja-style templates, is filled by "name").
bool SameTagName(const QString &a, const QString &b);

// How closely key names the tag, in the order TTagValues prefers keys: 0
// spelled alike, 1 differing only in the case of ASCII letters, 2 only by
// spaces around the name, 3 by both; -1 when it does not name the tag.
int TagNameCloseness(const QString &key, const QString &tag);

// Values by name, in the order given; a later value for a name overrides an
// earlier one. The closest spelling wins: a key spelled exactly as the tag's
// name, then one that differs only in case, then only by spaces around the
// name, then by both.
class TTagValues {
public:
    // A key's forms, from the closest match to the loosest: the levels of TagNameCloseness.
    static constexpr int kForms = 4;

    void Set(const QString &name, const QString &value);
    // The value for a tag name; found is false when no key matches.
    QString ValueFor(const QString &tagName, bool *found = nullptr) const;
    bool isEmpty() const { return FValues.isEmpty(); }

private:
    QList<QPair<QString, QString>> FValues;
    // Per form: the index into FValues of the last key given in that form.
    QHash<QString, qsizetype> FIndex[kForms];
};

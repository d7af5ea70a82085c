#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// Tag names match values as the grid does: ASCII letters without regard to
// case, every other character exactly, and spaces around the name ignored
// ("{{ name }}", the habit of Jinja-style templates, is filled by "name").
bool SameTagName(const QString &a, const QString &b);

// Values by name, in the order given; a later value for a name overrides an
// earlier one. The closest spelling wins: a key spelled exactly as the tag's
// name, then one that differs only in case, then only by spaces around the
// name, then by both.
class TTagValues {
public:
    void Set(const QString &name, const QString &value);
    // The value for a tag name; found is false when no key matches.
    QString ValueFor(const QString &tagName, bool *found = nullptr) const;
    bool isEmpty() const { return FValues.isEmpty(); }

private:
    // Each key's forms, from the closest match to the loosest.
    static constexpr int kForms = 4;
    static QString form(const QString &name, int level);

    QList<QPair<QString, QString>> FValues;
    // Per form: the index into FValues of the last key given in that form.
    QHash<QString, qsizetype> FIndex[kForms];
};

#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Tag names match values as the grid does: ASCII letters without regard to
// case, every other character exactly.
bool SameTagName(const QString &a, const QString &b);

// Values by name, in the order given; a later value for a name overrides an
// earlier one. A key spelled exactly as the tag's name wins over keys that
// match it only without case.
class TTagValues {
public:
    void Set(const QString &name, const QString &value);
    // The value for a tag name; found is false when no key matches.
    QString ValueFor(const QString &tagName, bool *found = nullptr) const;
    bool isEmpty() const { return FValues.isEmpty(); }

private:
    QList<QPair<QString, QString>> FValues;
};

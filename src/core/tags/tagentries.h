#pragma once

#include "core/tags/tagvalues.h"
#include "core/tags/tfontspec.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class TWordLabel;

// Formatting for a tag's value: what is set replaces the tag's own, what is
// not set leaves it as the template has it.
struct TFormatOverride {
    std::optional<QString> Font;
    std::optional<double> Size;
    std::optional<bool> Bold;
    std::optional<bool> Italic;
    std::optional<bool> Underline;
    std::optional<bool> Strike;
    std::optional<TColor> Color;     // clNone: the automatic colour
    std::optional<TColor> Highlight; // clNone: no highlight

    bool isEmpty() const { return !Font && !Size && !Bold && !Italic && !Underline && !Strike && !Color && !Highlight; }
    // Sets what this holds on the label, as the formatting toolbar does.
    void ApplyTo(TWordLabel &label) const;
    // Later values win.
    void OverrideWith(const TFormatOverride &upper);
    // Every property of the label's formatting.
    static TFormatOverride Of(const TWordLabel &label);
};

// One tag's entry in a values file: a value, formatting, or both.
struct TTagEntry {
    std::optional<QString> Value;
    TFormatOverride Format;
};

// Entries by key: a tag name, or "Name#2" for one occurrence of a tag when
// values are given per occurrence. Keys match names as TTagValues matches
// them (the closest spelling first); the value and the formatting are looked
// up apart, so a key with formatting only never hides another's value.
class TTagEntries {
public:
    // A later entry for the same key adds to it: its value and each
    // property it sets replace the earlier ones.
    void Set(const QString &key, const TTagEntry &entry);
    void SetValue(const QString &key, const QString &value);
    const QList<QPair<QString, TTagEntry>> &Entries() const { return FEntries; }
    bool isEmpty() const { return FEntries.isEmpty(); }

    // The value for the label ("Name#n" first when per occurrence); found is
    // false when no key with a value matches.
    QString ValueFor(const TWordLabel &label, bool perOccurrence, bool *found = nullptr) const;
    // The formatting for the label, the same way; empty when none matches.
    TFormatOverride FormatFor(const TWordLabel &label, bool perOccurrence) const;
    // The keys that match no tag name of the list.
    QStringList UnmatchedKeys(const QStringList &tagNames) const;

private:
    void reindex();

    QList<QPair<QString, TTagEntry>> FEntries;
    QHash<QString, qsizetype> FPositions; // of each key in FEntries
    // Index into FEntries (as text) by key, over the entries with a value,
    // and over those with formatting.
    TTagValues FWithValue;
    TTagValues FWithFormat;
    bool FIndexed = true;
};

// Reads a values file: a JSON object whose keys are tag names and whose
// values are strings, or objects {"value", "font", "size", "bold", "italic",
// "underline", "strike", "color", "highlight"} with every key optional.
// With formatsOnly, "value" is refused (a formats file). Throws Exception
// naming the file, and the tag and key at fault.
TTagEntries ReadTagEntries(const QString &path, bool formatsOnly = false);
TTagEntries ParseTagEntries(const QByteArray &json, const QString &fileName, bool formatsOnly = false);

// The entries as a values file, in their order: an object per entry with its
// value and the formatting it sets.
QByteArray TagEntriesJson(const QList<QPair<QString, TTagEntry>> &entries);

// "#RRGGBB" for a 0x00BBGGRR colour, "auto" for clNone.
QString ColorName(TColor color);
// The highlight colour's name ("yellow", "darkBlue"...), or "" for none.
QString HighlightName(TColor color);

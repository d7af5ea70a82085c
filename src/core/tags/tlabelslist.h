#pragma once

#include <QList>
#include <QString>

#include <string_view>
#include <unordered_map>

class TWordLabel;

// An ordered list of tag occurrences, in document order when the scanner
// fills it. An owning list destroys its labels; a non-owning one (the merged
// list) only refers to labels that another list owns.
//
// HasTag and NextOccurrence are answered from a count per tag text that Add,
// Delete and Clear keep up to date, so a label's TagText must not change
// while the label is in a list.
class TLabelsList {
public:
    explicit TLabelsList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}
    ~TLabelsList();
    TLabelsList(const TLabelsList &) = delete;
    TLabelsList &operator=(const TLabelsList &) = delete;

    bool OwnsObjects() const { return FOwnsObjects; }

    // Appends the label (taking ownership when the list owns); returns its index.
    qsizetype Add(TWordLabel *label);
    // Add, numbering the label as its tag text's next occurrence.
    qsizetype AddOccurrence(TWordLabel *label);
    qsizetype Count() const { return FItems.size(); }
    TWordLabel *Items(qsizetype index) const { return FItems.at(index); }
    TWordLabel *operator[](qsizetype index) const { return FItems.at(index); }
    // Removes the label at index, destroying it when the list owns.
    void Delete(qsizetype index);
    void Clear();
    qsizetype IndexOf(const TWordLabel *label) const;

    // True when some item's TagText equals text exactly (case counts).
    bool HasTag(const QString &tagText) const;
    // 1 plus the number of items whose TagText equals text exactly.
    int NextOccurrence(const QString &tagText) const;

    QList<TWordLabel *>::const_iterator begin() const { return FItems.cbegin(); }
    QList<TWordLabel *>::const_iterator end() const { return FItems.cend(); }

private:
    bool FOwnsObjects;
    QList<TWordLabel *> FItems;
    // The standard hash of the characters: QHash with these short keys that
    // differ in a few digits costs several times as much per lookup.
    struct TTextHash {
        size_t operator()(const QString &text) const
        {
            return std::hash<std::u16string_view>{}(
                std::u16string_view(QStringView(text).utf16(), size_t(text.size())));
        }
    };
    std::unordered_map<QString, int, TTextHash> FCounts;
};

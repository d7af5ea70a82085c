/*
 * Keeps labels in an ordered list alongside a count per tag text. Add, AddOccurrence, Delete and
 * Clear update both together, and HasTag and NextOccurrence answer from the counts alone.
 */
#include "core/tags/tlabelslist.h"

#include "core/tags/twordlabel.h"

TLabelsList::~TLabelsList()
{
    Clear();
}

qsizetype TLabelsList::Add(TWordLabel *label)
{
    FItems.append(label);
    ++FCounts[label->TagText];
    return FItems.size() - 1;
}

qsizetype TLabelsList::AddOccurrence(TWordLabel *label)
{
    FItems.append(label);
    // The count after incrementing becomes the occurrence number: with two "[a]" labels already
    // present, the third gets Occurrence 3.
    label->Occurrence = ++FCounts[label->TagText];
    return FItems.size() - 1;
}

void TLabelsList::Delete(qsizetype index)
{
    TWordLabel *label = FItems.takeAt(index);
    auto it = FCounts.find(label->TagText);
    // Removing the entry at zero makes HasTag false again.
    if (it != FCounts.end() && --it->second <= 0)
        FCounts.erase(it);
    if (FOwnsObjects)
        delete label;
}

void TLabelsList::Clear()
{
    // The list is emptied before any label is deleted.
    const QList<TWordLabel *> items = std::exchange(FItems, {});
    FCounts.clear();
    if (FOwnsObjects)
        qDeleteAll(items);
}

qsizetype TLabelsList::IndexOf(const TWordLabel *label) const
{
    return FItems.indexOf(label);
}

bool TLabelsList::HasTag(const QString &tagText) const
{
    return FCounts.count(tagText) > 0;
}

int TLabelsList::NextOccurrence(const QString &tagText) const
{
    const auto it = FCounts.find(tagText);
    return (it == FCounts.end() ? 0 : it->second) + 1;
}

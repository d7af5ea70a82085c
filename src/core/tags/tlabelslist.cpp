#include "tags/tlabelslist.h"

#include "tags/twordlabel.h"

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

void TLabelsList::Delete(qsizetype index)
{
    TWordLabel *label = FItems.takeAt(index);
    auto it = FCounts.find(label->TagText);
    if (it != FCounts.end() && --it.value() <= 0)
        FCounts.erase(it);
    if (FOwnsObjects)
        delete label;
}

void TLabelsList::Clear()
{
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
    return FCounts.contains(tagText);
}

int TLabelsList::NextOccurrence(const QString &tagText) const
{
    return FCounts.value(tagText, 0) + 1;
}

/*
 * Looks highlight colours up in HighlightColors by number, name or colour value, and lists their
 * names for messages. Compile-time checks tie the table and the menu order to what the lookups
 * assume. Lookups by colour skip entry 0, so "none" is never their answer, even though it shares
 * white's colour.
 */
#include "core/docengine/highlightcolors.h"

#include <QStringList>

#include <iterator>

namespace {

constexpr bool indexIsPosition()
{
    for (size_t i = 0; i < HighlightColors.size(); ++i)
        if (HighlightColors[i].Index != int(i))
            return false;
    return true;
}
static_assert(indexIsPosition(), "highlightByIndex() reads the table by position");

// The word processor's highlight menu, which the manual page follows too;
// white, which the menu lacks, comes last.
constexpr int kMenuOrder[] = {7, 4, 3, 5, 2, 6, 9, 10, 11, 12, 13, 14, 15, 16, 1, 8};

constexpr bool listsEachHighlightOnce()
{
    // Rejects 0, any index past the table, and repeats; together with the count of 16, every
    // highlight 1..16 appears once.
    bool seen[HighlightColors.size()] = {};
    for (const int index : kMenuOrder) {
        if (index < 1 || index >= int(HighlightColors.size()) || seen[index])
            return false;
        seen[index] = true;
    }
    return std::size(kMenuOrder) == HighlightColors.size() - 1;
}
static_assert(listsEachHighlightOnce(), "a message must name every highlight");

// Squared distance over the three low bytes; bits above 24 are ignored, so wdColorAutomatic
// measures as black. For example, 0x000000 against 0x808080 gives 3 × 128² = 49152.
qint64 distance(quint32 a, quint32 b)
{
    qint64 sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const qint64 d = qint64((a >> shift) & 0xFF) - qint64((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

} // namespace

const THighlightColor *highlightByIndex(int index)
{
    if (index < 0 || index >= int(HighlightColors.size()))
        return nullptr;
    return &HighlightColors[size_t(index)];
}

const THighlightColor *highlightByName(QAnyStringView name, Qt::CaseSensitivity cs)
{
    for (const THighlightColor &h : HighlightColors)
        if (QAnyStringView::compare(name, QLatin1StringView(h.Name), cs) == 0)
            return &h;
    return nullptr;
}

int exactHighlightIndex(quint32 color)
{
    // Starts at 1 to skip "none"; 0xFFFFFF therefore gives white (8).
    for (size_t i = 1; i < HighlightColors.size(); ++i)
        if (HighlightColors[i].Color == color)
            return HighlightColors[i].Index;
    return 0;
}

int nearestHighlightIndex(quint32 color)
{
    // Black is the first candidate, and a strict < keeps the earlier entry on a tie.
    int best = 1;
    qint64 bestDistance = distance(color, HighlightColors[1].Color);
    for (size_t i = 2; i < HighlightColors.size(); ++i) {
        const qint64 d = distance(color, HighlightColors[i].Color);
        if (d < bestDistance) {
            bestDistance = d;
            best = HighlightColors[i].Index;
        }
    }
    return best;
}

QString highlightNameList()
{
    QStringList names;
    // The menu order starts with yellow, so the list does too.
    for (const int index : kMenuOrder)
        names << QLatin1StringView(HighlightColors[size_t(index)].Name);
    return names.join(QLatin1StringView(", "));
}

#pragma once

#include <QtGlobal>

// The word processor's 17 highlight colours by index (0x00BBGGRR). RTF names
// a highlight by a colour-table entry instead, so both directions are needed.
namespace RtfHighlight {

inline constexpr quint32 kColors[17] = {0xFFFFFF, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                        0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                        0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};

// The colour of an index 1..16; 0 for anything else.
inline quint32 colorOf(int index)
{
    return index >= 1 && index <= 16 ? kColors[index] : 0;
}

// The index of a colour: the exact one, else (when nearest) the closest.
// Returns 0 when exact matching finds nothing.
inline int indexOf(quint32 color, bool nearest)
{
    int best = 0;
    qint64 bestDistance = -1;
    for (int i = 1; i <= 16; ++i) {
        qint64 distance = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const qint64 d = qint64((color >> shift) & 0xFF) - qint64((kColors[i] >> shift) & 0xFF);
            distance += d * d;
        }
        if (distance == 0)
            return i;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return nearest ? best : 0;
}

} // namespace RtfHighlight

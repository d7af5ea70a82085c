#pragma once

#include <QColor>

// A colour kept as the word processor keeps it (0x00BBGGRR) as a QColor.
inline QColor BgrToQColor(quint32 color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

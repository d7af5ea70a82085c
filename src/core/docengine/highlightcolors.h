#pragma once

#include <QAnyStringView>
#include <QString>
#include <QtGlobal>

#include <array>

// One of the word processor's highlight colours.
struct THighlightColor {
    int Index;        // the word processor's number for it; 0 is no highlight
    quint32 Color;    // 0x00BBGGRR
    const char *Name; // its name in .docx packages and in values files
};

// The word processor's highlight colours; an entry's Index is its position.
// "none" shows the page's white, and so does the white highlight.
// clang-format off
inline constexpr std::array<THighlightColor, 17> HighlightColors = {{
    { 0, 0xFFFFFF, "none"},
    { 1, 0x000000, "black"},
    { 2, 0xFF0000, "blue"},
    { 3, 0xFFFF00, "cyan"},
    { 4, 0x00FF00, "green"},
    { 5, 0xFF00FF, "magenta"},
    { 6, 0x0000FF, "red"},
    { 7, 0x00FFFF, "yellow"},
    { 8, 0xFFFFFF, "white"},
    { 9, 0x800000, "darkBlue"},
    {10, 0x808000, "darkCyan"},
    {11, 0x008000, "darkGreen"},
    {12, 0x800080, "darkMagenta"},
    {13, 0x000080, "darkRed"},
    {14, 0x008080, "darkYellow"},
    {15, 0x808080, "darkGray"},
    {16, 0xC0C0C0, "lightGray"},
}};
// clang-format on

// The entry of an index 0..16; null for any other (the word processor
// reports 9999999 for a mixed highlight).
const THighlightColor *highlightByIndex(int index);
// The entry a name gives, "none" included; null for an unknown name.
const THighlightColor *highlightByName(QAnyStringView name, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// The highlight (1..16) whose colour is exactly color, the first of two
// that share it; 0 when none is.
int exactHighlightIndex(quint32 color);
// The highlight (1..16) closest to color, by distance between the RGB
// components; of two as close, the first.
int nearestHighlightIndex(quint32 color);
// The names of highlights 1..16 as a message lists them: comma separated,
// in the order of the word processor's highlight menu.
QString highlightNameList();

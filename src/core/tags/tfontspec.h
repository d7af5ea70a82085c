#pragma once

#include <QFlags>
#include <QString>
#include <QtGlobal>

// Colours are 0x00BBGGRR (red in the lowest byte), as the word processor keeps them.
using TColor = quint32;
inline constexpr TColor clNone = 0x1FFFFFFF; // no colour at all
inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;

enum class TFontStyle : quint8 {
    Bold = 0x01,
    Italic = 0x02,
    Underline = 0x04,
    StrikeOut = 0x08,
};
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// Character formatting as a plain value: the core has no GUI font type.
// Size is in points and keeps halves (10.5 stays 10.5).
struct TFontSpec {
    QString Name = QStringLiteral("Tahoma");
    double Size = 8;
    TFontStyles Style;
    TColor Color = clBlack;

    bool operator==(const TFontSpec &) const = default;
};

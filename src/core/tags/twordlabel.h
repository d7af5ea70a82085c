#pragma once

#include "core/tags/tbrackets.h"
#include "core/tags/tfontspec.h"

#include <QString>

// One occurrence of a tag in a template, with the formatting its value gets.
class TWordLabel {
public:
    TFontSpec Font;
    TColor HighlightColor = 0;
    QString TagText; // the tag as written, brackets included; its identity (case counts)
    QString TagName; // derived from TagText by SetTagText
    int Occurrence = 1;

    // Stores the text and derives TagName with the given brackets.
    void SetTagText(const QString &text, const TBrackets &brackets = {});
    void SetHighlightColor(TColor color) { HighlightColor = color; }

    // The name between the first left bracket and the first "<%" (or, without
    // one, the first right bracket); empty when that span is empty.
    static QString DeriveTagName(const QString &text, const QString &leftBracket, const QString &rightBracket);
};

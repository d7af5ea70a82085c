/*
 * Copies one tag's font into the borrowed toolbar controls without any of them reporting back: the
 * combo and size box are set through their silent setters, and the style actions through
 * setChecked.
 */
#include "ui/app/tformatcontrols.h"

#include "core/tags/twordlabel.h"
#include "ui/app/tfontnamecombo.h"
#include "ui/app/tfontsizebox.h"

#include <QAction>

namespace {
// setChecked emits toggled, never triggered, so the tag is not toggled back.
void showStyle(QAction *action, const TWordLabel &tag, TFontStyle style)
{
    if (action)
        action->setChecked(tag.Font.Style.testFlag(style));
}
} // namespace

void TFormatControls::SyncFormatControls(const TWordLabel *tag) const
{
    if (!tag)
        return;
    if (FontName)
        FontName->SelectFontName(tag->Font.Name);
    if (FontSize)
        FontSize->ShowSize(tag->Font.Size);
    // Each style flag is tested on its own, so a tag that is bold and italic checks both buttons.
    showStyle(Bold, *tag, TFontStyle::Bold);
    showStyle(Italic, *tag, TFontStyle::Italic);
    showStyle(Underline, *tag, TFontStyle::Underline);
    showStyle(Strike, *tag, TFontStyle::StrikeOut);
}

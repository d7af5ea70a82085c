#pragma once

class QAction;
class TFontNameCombo;
class TFontSizeBox;
class TWordLabel;

// The formatting controls of the main window's toolbar, borrowed, so that
// they can show the font of the current tag.
class TFormatControls {
public:
    TFontNameCombo *FontName = nullptr;
    TFontSizeBox *FontSize = nullptr;
    QAction *Bold = nullptr;
    QAction *Italic = nullptr;
    QAction *Underline = nullptr;
    QAction *Strike = nullptr;

    // Shows the tag's font name (when installed; otherwise the list keeps its
    // entry), size (brought into the box's range; the tag keeps its own) and
    // styles. Nothing is applied back to the tag. A null tag changes nothing;
    // a null control is left out.
    void SyncFormatControls(const TWordLabel *tag) const;
};

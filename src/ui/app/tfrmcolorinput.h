#pragma once

#include "core/tags/tfontspec.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QPoint;

// What a colour popup is choosing.
enum TColorKind : quint8 {
    ckFont = 0,
    ckBackground = 1,
};

// The 18 swatches of the font colour popup, 0x00BBGGRR, in rows of six.
// Silver and grey appear twice (8/15 and 7/16) on purpose.
inline constexpr std::array<TColor, 18> FontPalette = {
    0xFFFFFF, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0,
    0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xC0C0C0, 0x808080, 0x000000,
};

// Borderless popup with a fixed palette of colours; any click outside it
// closes it without choosing (a Qt::Popup window).
class TfrmColorInput : public QWidget {
    Q_OBJECT
public:
    // Asks the user for any colour, starting at `initial`; nullopt when cancelled.
    using TColorPicker = std::function<std::optional<TColor>(TColor initial)>;

    explicit TfrmColorInput(QWidget *parent = nullptr);

    // Rebuilds the buttons for the given kind; nothing of a previous opening stays.
    void Prepare(TColorKind kind);
    // Shows the popup with its top-left corner at `topLeft` (screen
    // coordinates), moved inside the screen when it would stick out.
    void Popup(const QPoint &topLeft);
    TColorKind Kind() const { return FKind; }

    // "Other..." calls this; by default the colour dialog. Tests script it.
    TColorPicker PickColor;

signals:
    // Emitted synchronously before the popup hides, so the receiver has
    // applied the colour by the time the popup is gone. clNone means "no colour".
    void ColorChosen(quint32 color, TColorKind kind);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ClearSwatches();
    void BuildFontPalette();
    void BuildBackPalette();
    QAbstractButton *AddSwatch(int index, TColor color, int left, int top);
    QAbstractButton *AddCommandButton(const QString &caption, int top);
    void SendColor(TColor color);
    void SwatchClick(int index);
    void DefaultClick();
    void OtherClick();

    TColorKind FKind = ckFont;
    // The dialog starts at the colour last picked there, as a reopened dialog would.
    TColor FDialogColor = clBlack;
};

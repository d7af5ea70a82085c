/*
 * A popup palette that the main window keeps, one per colour kind, and rebuilds at each opening.
 * Prepare discards the old buttons and lays out either the fixed font palette or the highlight
 * colours. Popup places the window on screen, and a click on a swatch or a command button ends in
 * ColorChosen with the popup's kind. Colours travel as TColor in 0x00BBGGRR order and are
 * converted to and from QColor only where Qt draws or picks them. "Other..." goes through the
 * replaceable PickColor function, whose last result is kept in FDialogColor.
 */
#include "ui/app/tfrmcolorinput.h"

#include "core/docengine/highlightcolors.h"
#include "core/tags/highlightpalette.h"
#include "ui/support/bgrcolor.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// The popup's fixed size in pixels; the command button spans this width less both margins, 162 - 2
// * 4 = 154.
constexpr int PopupWidth = 162;
constexpr int PopupHeight = 86;
constexpr int Margin = 4;
constexpr int SwatchWidth = 24;
constexpr int SwatchHeight = 18;
constexpr int SwatchColumns = 6;
// Swatches sit two pixels apart: the swatch at column 2, row 1 starts at x = 4 + 26 * 2 = 56 and y
// = 4 + 20 * 1 = 24.
constexpr int SwatchPitchX = SwatchWidth + 2;
constexpr int SwatchPitchY = SwatchHeight + 2;
constexpr int ButtonHeight = 18;
// Dynamic property under which each swatch carries its palette position or highlight index on the
// button itself.
constexpr char PaletteIndexProperty[] = "paletteIndex";

TColor fromQColor(const QColor &color)
{
    // Red goes to the low byte and blue to the third, the 0x00BBGGRR order of TColor: pure red
    // (255, 0, 0) becomes 0x0000FF.
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

// A flat button that is nothing but its colour; painted by hand so that the
// application's style sheet cannot turn it into an ordinary grey button.
class TColorSwatch final : public QAbstractButton {
public:
    TColorSwatch(const QColor &color, QWidget *parent) : QAbstractButton(parent), FColor(color)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(color.name());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The frame darkens while the mouse is over the swatch; enterEvent and leaveEvent call
        // update so the change is repainted.
        painter.setPen(underMouse() ? Qt::black : QColor(0x80, 0x80, 0x80));
        painter.setBrush(FColor);
        // adjusted(0, 0, -1, -1) keeps the one-pixel pen inside the widget, since a rectangle
        // drawn with a pen covers one pixel more than its width and height.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QColor FColor;
};

} // namespace

TfrmColorInput::TfrmColorInput(QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(PopupWidth, PopupHeight);
    // The default picker parents the dialog to the popup's parent, not to the popup, which
    // OtherClick hides before calling it; an invalid QColor is what the dialog returns when
    // cancelled.
    PickColor = [this](TColor initial) -> std::optional<TColor> {
        const QColor picked = QColorDialog::getColor(BgrToQColor(initial), parentWidget());
        if (!picked.isValid())
            return std::nullopt;
        return fromQColor(picked);
    };
}

void TfrmColorInput::Prepare(TColorKind kind)
{
    // The old buttons go first, so switching kind never leaves swatches of the other palette under
    // the new ones.
    ClearSwatches();
    FKind = kind;
    if (kind == ckBackground)
        BuildBackPalette();
    else
        BuildFontPalette();
}

void TfrmColorInput::Popup(const QPoint &topLeft)
{
    QPoint pos = topLeft;
    const QScreen *screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Clamps the corner so the whole popup lies in the available area: with an area 1920
        // pixels wide from 0 and a corner at x = 1850, x becomes 1919 + 1 - 162 = 1758. right() +
        // 1 is used because QRect::right() is one less than left plus width.
        pos.setX(qMax(area.left(), qMin(pos.x(), area.right() + 1 - width())));
        pos.setY(qMax(area.top(), qMin(pos.y(), area.bottom() + 1 - height())));
    }
    move(pos);
    show();
}

void TfrmColorInput::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(0xE4, 0xE8, 0xEF));
    // One white pixel shows around the black frame.
    painter.drawRect(1, 1, width() - 3, height() - 3);
}

void TfrmColorInput::ClearSwatches()
{
    const auto buttons = findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton *button : buttons) {
        // The button may be the one whose click is being handled: detach it
        // now and let the event loop delete it.
        button->hide();
        button->setParent(nullptr);
        button->deleteLater();
    }
}

void TfrmColorInput::BuildFontPalette()
{
    // The command button goes under the three rows of six swatches: 4 + 3 * 20 = 64, and its
    // bottom at 64 + 18 = 82 stays inside the 86-pixel height.
    const int commandTop = Margin + 3 * SwatchPitchY;
    connect(AddCommandButton(tr("Other..."), commandTop), &QAbstractButton::clicked, this, &TfrmColorInput::OtherClick);
    for (int i = 0; i < int(FontPalette.size()); ++i)
        AddSwatch(i, FontPalette[i], Margin + SwatchPitchX * (i % SwatchColumns),
                  Margin + SwatchPitchY * (i / SwatchColumns));
}

void TfrmColorInput::BuildBackPalette()
{
    // In the background palette the command button comes first, and the swatches start under it at
    // 4 + 18 + 2 = 24.
    connect(AddCommandButton(tr("Default..."), Margin), &QAbstractButton::clicked, this, &TfrmColorInput::DefaultClick);
    int placed = 0;
    // Index 0 means "no highlight"; white would be invisible on the page.
    for (const THighlightColor &highlight : HighlightColors) {
        if (highlight.Index == 0 || highlight.Color == clWhite)
            continue;
        // placed, not the highlight's index, sets the grid position, so a skipped entry leaves no
        // hole; the index itself goes to the swatch for SwatchClick.
        AddSwatch(highlight.Index, highlight.Color, Margin + SwatchPitchX * (placed % SwatchColumns),
                  Margin + ButtonHeight + 2 + SwatchPitchY * (placed / SwatchColumns));
        ++placed;
    }
}

QAbstractButton *TfrmColorInput::AddSwatch(int index, TColor color, int left, int top)
{
    auto *swatch = new TColorSwatch(BgrToQColor(color), this);
    swatch->setProperty(PaletteIndexProperty, index);
    swatch->setGeometry(left, top, SwatchWidth, SwatchHeight);
    // The index is captured by value; SwatchClick reads it as a position in FontPalette for font
    // colours and as a highlight index for background colours.
    connect(swatch, &QAbstractButton::clicked, this, [this, index] { SwatchClick(index); });
    swatch->show();
    return swatch;
}

QAbstractButton *TfrmColorInput::AddCommandButton(const QString &caption, int top)
{
    auto *button = new QPushButton(caption, this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(Margin, top, PopupWidth - 2 * Margin, ButtonHeight);
    button->show();
    return button;
}

void TfrmColorInput::SendColor(TColor color)
{
    emit ColorChosen(color, FKind);
    hide();
}

void TfrmColorInput::SwatchClick(int index)
{
    // at() throws rather than reading past the 18 font entries.
    if (FKind == ckBackground)
        SendColor(WordColorIndexToColor(index));
    else
        SendColor(FontPalette.at(index));
}

void TfrmColorInput::DefaultClick()
{
    // Only the background palette connects this button.
    SendColor(clNone);
}

void TfrmColorInput::OtherClick()
{
    // The dialog is modal; the popup must not stay up behind it holding the grab.
    hide();
    if (!PickColor)
        return;
    // The picker starts at the colour picked last; cancelling leaves FDialogColor unchanged and
    // emits nothing.
    const std::optional<TColor> color = PickColor(FDialogColor);
    if (!color)
        return;
    FDialogColor = *color;
    // Unlike SendColor, this emits after the popup is already hidden, because the modal dialog ran
    // in between.
    emit ColorChosen(*color, FKind);
}

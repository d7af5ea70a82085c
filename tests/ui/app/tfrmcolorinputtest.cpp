/*
 * Tests the colour popup TfrmColorInput: each kind builds a palette of swatch buttons and one
 * command button, and a click emits ColorChosen with a colour and the kind, then hides the popup.
 * init makes a fresh popup and a spy on ColorChosen. It also swaps PickColor for a lambda that
 * records the initial colour it gets and returns FDialogAnswer, so no real colour dialog opens.
 * open() calls Prepare before Popup, the order every test here follows.
 */
#include "qftest.h"

#include "ui/app/tfrmcolorinput.h"
#include "core/tags/tfontspec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// The two arguments of one ColorChosen emission.
struct TChosen {
    quint32 color;
    TColorKind kind;
};

QList<TChosen> chosen(const QSignalSpy &spy)
{
    QList<TChosen> result;
    for (const QList<QVariant> &args : spy)
        result.append({args.at(0).value<quint32>(), args.at(1).value<TColorKind>()});
    return result;
}

// The popup's colour swatches in the order they were placed.
QList<QAbstractButton *> swatches(const TfrmColorInput &popup)
{
    QList<QAbstractButton *> result;
    // The command button is also a direct child, so the paletteIndex property is what tells
    // swatches apart.
    const auto buttons = popup.findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton *button : buttons)
        if (button->property("paletteIndex").isValid())
            result << button;
    return result;
}

QList<QPushButton *> commandButtons(const TfrmColorInput &popup)
{
    return popup.findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
}

// Colours are 0x00BBGGRR with red in the low byte: 0x00336699 gives red 0x99, green 0x66, blue
// 0x33, so "#996633".
QString rgbName(quint32 bbggrr)
{
    return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF).name();
}

void clickCentre(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

class TfrmColorInputTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void palettes_data();
    void palettes();
    void commandButtonCaptions_data();
    void commandButtonCaptions();
    void otherAsksTheColourDialog_data();
    void otherAsksTheColourDialog();
    void clickOutsideClosesWithoutColour_data();
    void clickOutsideClosesWithoutColour();
    void reopeningRebuildsTheButtons();
    void popupStaysOnTheScreen();

private:
    void open(TColorKind kind);

    std::unique_ptr<TfrmColorInput> FPopup;
    std::unique_ptr<QSignalSpy> FSpy;
    QList<quint32> FDialogInitials;
    std::optional<quint32> FDialogAnswer;
};

void TfrmColorInputTest::init()
{
    FPopup = std::make_unique<TfrmColorInput>();
    FSpy = std::make_unique<QSignalSpy>(FPopup.get(), &TfrmColorInput::ColorChosen);
    FDialogInitials.clear();
    FDialogAnswer.reset();
    FPopup->PickColor = [this](quint32 initial) {
        FDialogInitials << initial;
        return FDialogAnswer;
    };
}

void TfrmColorInputTest::cleanup()
{
    // The spy watches the popup, so it goes first.
    FSpy.reset();
    FPopup.reset();
}

void TfrmColorInputTest::open(TColorKind kind)
{
    FPopup->Prepare(kind);
    FPopup->Popup(QPoint(100, 100));
    // On failure QVERIFY leaves only this helper; the failure is recorded, but the caller's code
    // after open() still runs.
    QVERIFY(FPopup->isVisible());
}

void TfrmColorInputTest::palettes_data()
{
    QTest::addColumn<TColorKind>("kind");
    QTest::addColumn<QStringList>("colours"); // as #rrggbb, in swatch order
    QTest::addColumn<int>("firstTop");
    // Font has 18 swatches in three rows starting at y 4; background has 15 starting at y 24,
    // below its Default button at y 4.
    QTest::newRow("font") << ckFont
                          << QStringList{"#ffffff", "#800000", "#008000", "#808000", "#000080",
                                         "#800080", "#008080", "#808080", "#c0c0c0", "#ff0000",
                                         "#00ff00", "#ffff00", "#0000ff", "#ff00ff", "#00ffff",
                                         "#c0c0c0", "#808080", "#000000"}
                          << 4;
    // The word processor's highlight colours 1..16 without white (8).
    QTest::newRow("background") << ckBackground
                                << QStringList{"#000000", "#0000ff", "#00ffff", "#00ff00",
                                               "#ff00ff", "#ff0000", "#ffff00", "#000080",
                                               "#008080", "#008000", "#800080", "#800000",
                                               "#808000", "#808080", "#c0c0c0"}
                                << 24;
}

// Every swatch sits at its place in rows of six and, clicked, sends its
// colour (0x00BBGGRR) with the popup's kind, then the popup closes.
void TfrmColorInputTest::palettes()
{
    QFETCH(TColorKind, kind);
    QFETCH(QStringList, colours);
    QFETCH(int, firstTop);

    open(kind);
    // Width: the sixth swatch ends at 4 + 26·5 + 24 = 158, plus a 4-pixel margin is 162; height:
    // Other ends at 64 + 18 = 82, plus 4 is 86.
    QCOMPARE(FPopup->size(), QSize(162, 86));
    const QList<QAbstractButton *> placed = swatches(*FPopup);
    QCOMPARE(placed.size(), colours.size());

    QStringList sent;
    for (int k = 0; k < placed.size(); ++k) {
        // Swatch k sits at x 4 + 26·(k mod 6) and y firstTop + 20·(k div 6); for a font swatch, k
        // = 7 gives (30, 24).
        QCOMPARE(placed[k]->geometry(), QRect(4 + 26 * (k % 6), firstTop + 20 * (k / 6), 24, 18));
        // Each click hides the popup, so it is shown again before every swatch.
        FPopup->Popup(QPoint(100, 100));
        clickCentre(placed[k]);
        QVERIFY(!FPopup->isVisible());
        QCOMPARE(FSpy->count(), k + 1);
        const TChosen last = chosen(*FSpy).constLast();
        QCOMPARE(last.kind, kind);
        // The top byte must stay zero, so the value fits 0x00BBGGRR.
        QVERIFY2(last.color <= 0xFFFFFF, qPrintable(QString::number(last.color, 16)));
        sent << rgbName(last.color);
    }
    QCOMPARE(sent, colours);
}

void TfrmColorInputTest::commandButtonCaptions_data()
{
    QTest::addColumn<TColorKind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    // Other sits at y 64, just below the font palette's three rows, since 4 + 20·3 = 64.
    QTest::newRow("font has only Other") << ckFont << "Other..." << QRect(4, 64, 154, 18);
    QTest::newRow("background has only Default") << ckBackground << "Default..." << QRect(4, 4, 154, 18);
}

void TfrmColorInputTest::commandButtonCaptions()
{
    QFETCH(TColorKind, kind);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    open(kind);
    const QList<QPushButton *> buttons = commandButtons(*FPopup);
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons[0]->text(), caption);
    QCOMPARE(buttons[0]->geometry(), geometry);
}

void TfrmColorInputTest::otherAsksTheColourDialog_data()
{
    QTest::addColumn<std::optional<quint32>>("answer");
    QTest::newRow("confirmed") << std::optional<quint32>(0x00336699);
    QTest::newRow("cancelled") << std::optional<quint32>();
}

// The dialog replaces the popup; a confirmed colour is sent as it is, a
// cancelled dialog sends nothing. The next opening starts at the last pick.
void TfrmColorInputTest::otherAsksTheColourDialog()
{
    QFETCH(std::optional<quint32>, answer);
    bool popupVisibleInDialog = true;
    // Replaces init's lambda so it can also record whether the popup was still visible while the
    // dialog ran.
    FPopup->PickColor = [&](quint32 initial) {
        FDialogInitials << initial;
        popupVisibleInDialog = FPopup->isVisible();
        return answer;
    };

    open(ckFont);
    clickCentre(commandButtons(*FPopup).at(0));
    QVERIFY(!popupVisibleInDialog);
    QVERIFY(!FPopup->isVisible());
    // The first time, the dialog is offered clBlack.
    QCOMPARE(FDialogInitials, QList<quint32>{clBlack});
    if (!answer) {
        QCOMPARE(FSpy->count(), 0);
        return;
    }
    QCOMPARE(FSpy->count(), 1);
    QCOMPARE(chosen(*FSpy)[0].color, *answer);
    QCOMPARE(chosen(*FSpy)[0].kind, ckFont);

    // After a confirmed pick, the next Other passes that colour as the dialog's initial one.
    open(ckFont);
    clickCentre(commandButtons(*FPopup).at(0));
    QCOMPARE(FDialogInitials.constLast(), *answer);
}

void TfrmColorInputTest::clickOutsideClosesWithoutColour_data()
{
    QTest::addColumn<TColorKind>("kind");
    QTest::newRow("font") << ckFont;
    QTest::newRow("background") << ckBackground;
}

void TfrmColorInputTest::clickOutsideClosesWithoutColour()
{
    QFETCH(TColorKind, kind);
    QWidget other;
    other.setGeometry(400, 400, 200, 200);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    open(kind);
    // Through the window system, as a real click on the other window arrives.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    // The popup hides only once the event loop has delivered the outside click, hence the retrying
    // check.
    QTRY_VERIFY(!FPopup->isVisible());
    QCOMPARE(FSpy->count(), 0);

    open(kind);
    // Escape closes the popup just as quietly.
    QTest::keyClick(FPopup.get(), Qt::Key_Escape);
    QVERIFY(!FPopup->isVisible());
    QCOMPARE(FSpy->count(), 0);
}

// One popup serves many openings, also of the other kind: "Default..." sends
// clNone with the background kind however often the popup was rebuilt.
void TfrmColorInputTest::reopeningRebuildsTheButtons()
{
    open(ckFont);
    open(ckBackground);
    open(ckFont);
    // Counts of 18 and then 15 after switching kinds show that each Prepare drops the previous
    // swatches instead of adding to them.
    QCOMPARE(swatches(*FPopup).size(), 18);
    open(ckBackground);
    QCOMPARE(swatches(*FPopup).size(), 15);
    QCOMPARE(commandButtons(*FPopup).size(), 1);

    clickCentre(commandButtons(*FPopup).at(0));
    QVERIFY(!FPopup->isVisible());
    QCOMPARE(FSpy->count(), 1);
    QCOMPARE(chosen(*FSpy)[0].color, clNone);
    QCOMPARE(chosen(*FSpy)[0].kind, ckBackground);
    // Default sends clNone directly and never calls PickColor.
    QVERIFY(FDialogInitials.isEmpty());
}

void TfrmColorInputTest::popupStaysOnTheScreen()
{
    FPopup->Prepare(ckFont);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    FPopup->Popup(area.topLeft() + QPoint(10, 12));
    // Where it fits, the popup appears exactly at the requested point.
    QCOMPARE(FPopup->pos(), area.topLeft() + QPoint(10, 12));
    FPopup->hide();

    // Near the bottom-right corner it must be moved so its whole frame stays inside the available
    // area.
    FPopup->Popup(area.bottomRight() - QPoint(5, 5));
    QVERIFY2(area.contains(FPopup->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2").arg(FPopup->x()).arg(FPopup->y())));
}

QF_TEST(TfrmColorInputTest)
#include "tfrmcolorinputtest.moc"

/*
 * Tests the font-name combo, the font-size box and how TFormatControls copies a tag's font into
 * them and into four style actions. init builds a fresh window per test holding the combo, the
 * size box, a line edit to take focus away, and four checkable actions wired into FControls. It
 * then fills the font list and records its entries in FFamilies; cleanup destroys the window and
 * all its children. The tests drive the widgets with simulated keys and watch FontNameChosen and
 * SizeChosen with QSignalSpy. Only a user's choice should emit, never SelectFontName, ShowSize or
 * SyncFormatControls.
 */
#include "qftest.h"

#include "ui/app/tfontnamecombo.h"
#include "ui/app/tfontsizebox.h"
#include "ui/app/tformatcontrols.h"
#include "core/tags/twordlabel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

namespace {

// Paints one entry into a 240×16 white image with the given font as option.font, so a delegate
// that picks its own family gives different pixels from one that uses option.font.
QImage paintEntry(const QAbstractItemDelegate &delegate, const QModelIndex &index, const QFont &font)
{
    QImage image(240, 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.font = font;
    option.state = QStyle::State_Enabled;
    delegate.paint(&painter, option, index);
    return image;
}

// Collects the first argument of every SizeChosen emission, in order.
QList<double> sizes(const QSignalSpy &spy)
{
    QList<double> result;
    for (const QList<QVariant> &args : spy)
        result << args.at(0).toDouble();
    return result;
}

} // namespace

// The font-name list, the size box and the sync of both (and the style
// marks) from the current tag.
class TFormatControlsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fontListHoldsInstalledFamilies();
    void entriesAreDrawnInTheirOwnFont();
    void onlyTheUserChoosesAFontName();
    void typedSizes_data();
    void typedSizes();
    void spinButtonsStayInRange();
    void tabbingThroughDoesNotApply();
    void syncShowsTheTagWithoutApplying_data();
    void syncShowsTheTagWithoutApplying();
    void nullTagChangesNothing();

private:
    // Parent of every widget and action below, so resetting it in cleanup deletes them all.
    std::unique_ptr<QWidget> FBar;
    TFontNameCombo *FName = nullptr;
    TFontSizeBox *FSize = nullptr;
    QLineEdit *FOther = nullptr;
    // Holds raw pointers only; init assigns a default-built value and fills it again for each
    // test.
    TFormatControls FControls;
    QStringList FFamilies;  // the list's entries
};

void TFormatControlsTest::init()
{
    FBar = std::make_unique<QWidget>();
    FName = new TFontNameCombo(FBar.get());
    FSize = new TFontSizeBox(FBar.get());
    FSize->move(0, 30);
    FOther = new QLineEdit(FBar.get());
    FOther->move(0, 60);
    // Filled before FFamilies is taken, so FFamilies mirrors the list's entries index for index.
    FName->FillFontList();
    FControls = TFormatControls();
    FControls.FontName = FName;
    FControls.FontSize = FSize;
    for (QAction **action : {&FControls.Bold, &FControls.Italic, &FControls.Underline,
                             &FControls.Strike}) {
        *action = new QAction(FBar.get());
        (*action)->setCheckable(true);
    }
    FBar->show();
    // The window must be active before keyboard focus and simulated keys reach the widgets.
    QVERIFY(QTest::qWaitForWindowActive(FBar.get()));
    FFamilies.clear();
    for (int i = 0; i < FName->count(); ++i)
        FFamilies << FName->itemText(i);
    // Several tests use FFamilies[0] and FFamilies[1] and need them to be distinct.
    QVERIFY2(FFamilies.size() >= 2, "the test needs two installed font families");
}

void TFormatControlsTest::cleanup()
{
    FBar.reset();
}

void TFormatControlsTest::fontListHoldsInstalledFamilies()
{
    const QStringList &listed = FFamilies;
    const QStringList installed = QFontDatabase::families();
    // Filling the list selects no family.
    QCOMPARE(FName->currentIndex(), -1);
    QSet<QString> folded;
    for (const QString &name : listed) {
        QVERIFY2(installed.contains(name), qPrintable(name));
        // Names are compared case-folded, so two entries that differ only in letter case fail as
        // "twice".
        QVERIFY2(!folded.contains(name.toCaseFolded()), qPrintable("twice: " + name));
        folded.insert(name.toCaseFolded());
    }
    // Every installed family that is not private must appear, matched case-folded.
    for (const QString &family : installed)
        if (!QFontDatabase::isPrivateFamily(family))
            QVERIFY2(folded.contains(family.toCaseFolded()), qPrintable("missing: " + family));

    // Filling again replaces the list instead of adding to it.
    FName->FillFontList();
    // listed refers to FFamilies, which was taken before this refill, so equal counts show the old
    // entries were dropped.
    QCOMPARE(FName->count(), listed.size());

    QStyleOptionViewItem option;
    option.initFrom(FName->view());
    const QModelIndex first = FName->model()->index(0, 0);
    // Rows are 16 pixels high, the same height paintEntry draws into.
    QCOMPARE(FName->itemDelegate()->sizeHint(option, first).height(), 16);
}

// Each entry looks like its name written in that family.
void TFormatControlsTest::entriesAreDrawnInTheirOwnFont()
{
    // Each entry is painted with the list's base font as option.font and must still match a plain
    // delegate painting it in its own family.
    const QFont base = FName->font();
    const QStyledItemDelegate plain;
    int differing = 0;
    for (int i = 0; i < FName->count(); ++i) {
        const QModelIndex index = FName->model()->index(i, 0);
        QFont own(base);
        own.setFamily(FFamilies[i]);
        const QImage drawn = paintEntry(*FName->itemDelegate(), index, base);
        QVERIFY2(drawn == paintEntry(plain, index, own), qPrintable(FFamilies[i]));
        // Counts entries whose pixels differ from the base font, so the check cannot pass only
        // because every family draws alike.
        if (drawn != paintEntry(plain, index, base))
            ++differing;
    }
    QVERIFY2(differing > 0, "no entry looks different from the list's own font");
}

void TFormatControlsTest::onlyTheUserChoosesAFontName()
{
    QSignalSpy chosen(FName, &TFontNameCombo::FontNameChosen);
    // Matching ignores letter case: the upper-cased name selects the entry and shows the listed
    // spelling.
    QVERIFY(FName->SelectFontName(FFamilies[1].toUpper()));
    QCOMPARE(FName->currentText(), FFamilies[1]);
    // A font not installed shows its name, with no family selected.
    QVERIFY(!FName->SelectFontName(QStringLiteral("No Such Font 1234")));
    QCOMPARE(FName->currentIndex(), -1);
    QCOMPARE(FName->placeholderText(), QStringLiteral("No Such Font 1234"));
    QVERIFY(FName->SelectFontName(FFamilies[1]));
    QVERIFY(FName->placeholderText().isEmpty());
    // None of the programmatic selections above emitted.
    QCOMPARE(chosen.count(), 0);

    FName->setFocus();
    // From index 1, Key_Up moves to index 0, the one user choice here, which emits FFamilies[0].
    QTest::keyClick(FName, Qt::Key_Up);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen[0][0].toString(), FFamilies[0]);
}

void TFormatControlsTest::typedSizes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownWhileTyping");
    QTest::addColumn<QString>("shownAfterEnter");
    QTest::addColumn<double>("applied"); // the last size reported; 0 for none
    // The box shows 8 from a tag before it is emptied and typed into.
    QTest::newRow("two digits") << "12" << "12" << "12" << 12.0;
    QTest::newRow("half") << "10.5" << "10.5" << "10.5" << 10.5;
    // Typing 1 stays on screen until Enter raises it to 4 and applies 4, while 100 becomes 72 as
    // soon as the third digit is typed; refused letters leave the box empty until Enter restores
    // 8, and typing 8 against a shown 8 applies nothing.
    QTest::newRow("too small, corrected at the end") << "1" << "1" << "4" << 4.0;
    QTest::newRow("too large, corrected at once") << "100" << "72" << "72" << 72.0;
    QTest::newRow("letters are refused") << "x" << "" << "8" << 0.0;
    QTest::newRow("same size again") << "8" << "8" << "8" << 0.0;
}

// Whatever is typed, the tag never gets a size outside 4..72.
void TFormatControlsTest::typedSizes()
{
    QFETCH(QString, typed);
    QFETCH(QString, shownWhileTyping);
    QFETCH(QString, shownAfterEnter);
    QFETCH(double, applied);
    FSize->ShowSize(8);
    // The spy starts after ShowSize, so only what typing causes is counted.
    QSignalSpy chosen(FSize, &TFontSizeBox::SizeChosen);

    FSize->setFocus();
    FSize->selectAll();
    // Backspace on the selected text empties the box.
    QTest::keyClick(FSize, Qt::Key_Backspace);
    QCOMPARE(chosen.count(), 0);  // an empty box changes nothing
    QTest::keyClicks(FSize, typed);
    QCOMPARE(FSize->text(), shownWhileTyping);
    QTest::keyClick(FSize, Qt::Key_Return);
    QCOMPARE(FSize->text(), shownAfterEnter);

    // Checks every emission, not just the last: typing "12" passes through "1", which must never
    // be reported as size 1.
    for (double size : sizes(chosen))
        QVERIFY2(size >= 4 && size <= 72, qPrintable(QString::number(size)));
    QCOMPARE(chosen.isEmpty() ? 0.0 : sizes(chosen).constLast(), applied);
}

void TFormatControlsTest::spinButtonsStayInRange()
{
    QSignalSpy chosen(FSize, &TFontSizeBox::SizeChosen);
    // From 0, one step up lands on the minimum of 4, a step down at 4 stays put, and +100 clamps
    // to 72; the expected list {4, 72} shows that the step that changed nothing emitted nothing.
    FSize->stepBy(1);  // from the initial 0
    QCOMPARE(FSize->value(), 4.0);
    FSize->stepBy(-1);
    QCOMPARE(FSize->value(), 4.0);
    FSize->stepBy(100);
    QCOMPARE(FSize->value(), 72.0);
    QCOMPARE(sizes(chosen), (QList<double>{4, 72}));
}

void TFormatControlsTest::tabbingThroughDoesNotApply()
{
    QSignalSpy chosen(FSize, &TFontSizeBox::SizeChosen);
    FSize->ShowSize(2);  // shown as 4 after a correction that must not apply
    FSize->setFocus();
    // Focus leaving the box after the correction to 4 emits nothing.
    FOther->setFocus();
    QCOMPARE(chosen.count(), 0);

    // The tag is still at 2, so typing the 4 it shows does apply.
    FSize->setFocus();
    FSize->selectAll();
    QTest::keyClicks(FSize, QStringLiteral("4"));
    // Exactly one emission, the typed 4.
    QCOMPARE(sizes(chosen), QList<double>{4});
}

void TFormatControlsTest::syncShowsTheTagWithoutApplying_data()
{
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("expectedFamily"); // index into FFamilies
    QTest::addColumn<QString>("shownSize");
    QTest::newRow("installed, bold and underlined")
        << "<1>" << 12.0 << int(TFontStyle::Bold | TFontStyle::Underline) << 1 << "12";
    QTest::newRow("letter case differs, half size")
        << "<1 upper>" << 10.5 << int(TFontStyle::Italic) << 1 << "10.5";
    // -1: no family is selected and the tag's font name is shown instead.
    QTest::newRow("not installed shows its name, size 2 shows 4")
        << "No Such Font 1234" << 2.0 << int(TFontStyle::StrikeOut) << -1 << "4";
    QTest::newRow("size 100 shows 72, no style") << "<0>" << 100.0 << 0 << 0 << "72";
}

void TFormatControlsTest::syncShowsTheTagWithoutApplying()
{
    QFETCH(QString, fontName);
    QFETCH(double, size);
    QFETCH(int, style);
    QFETCH(int, expectedFamily);
    QFETCH(QString, shownSize);
    if (fontName == "<1>")
        fontName = FFamilies[1];
    else if (fontName == "<1 upper>")
        fontName = FFamilies[1].toUpper();
    else if (fontName == "<0>")
        fontName = FFamilies[0];

    // The controls start showing another tag with every style.
    QVERIFY(FName->SelectFontName(FFamilies[0]));
    FSize->ShowSize(30);
    for (QAction *action : {FControls.Bold, FControls.Italic, FControls.Underline, FControls.Strike})
        action->setChecked(true);

    // The spies start after the starting state is set, so only what SyncFormatControls causes is
    // counted.
    QSignalSpy names(FName, &TFontNameCombo::FontNameChosen);
    QSignalSpy sizesChosen(FSize, &TFontSizeBox::SizeChosen);
    // Spies on triggered check that the style actions are checked and unchecked without being
    // triggered.
    QList<std::shared_ptr<QSignalSpy>> triggers;
    for (QAction *action : {FControls.Bold, FControls.Italic, FControls.Underline, FControls.Strike})
        triggers << std::make_shared<QSignalSpy>(action, &QAction::triggered);

    TWordLabel tag;
    tag.Font.Name = fontName;
    tag.Font.Size = size;
    tag.Font.Style = TFontStyles(style);
    // A copy of the tag, to show that the sync only reads it: the size-2 row shows 4 yet must
    // leave the tag's size at 2.
    const TWordLabel before = tag;
    FControls.SyncFormatControls(&tag);

    if (expectedFamily < 0) {
        QCOMPARE(FName->currentIndex(), -1);
        QCOMPARE(FName->placeholderText(), fontName);
    } else {
        QCOMPARE(FName->currentText(), FFamilies[expectedFamily]);
        QVERIFY(FName->placeholderText().isEmpty());
    }
    QCOMPARE(FSize->text(), shownSize);
    QCOMPARE(FControls.Bold->isChecked(), bool(style & int(TFontStyle::Bold)));
    QCOMPARE(FControls.Italic->isChecked(), bool(style & int(TFontStyle::Italic)));
    QCOMPARE(FControls.Underline->isChecked(), bool(style & int(TFontStyle::Underline)));
    QCOMPARE(FControls.Strike->isChecked(), bool(style & int(TFontStyle::StrikeOut)));

    QCOMPARE(names.count(), 0);
    QCOMPARE(sizesChosen.count(), 0);
    for (const auto &spy : triggers)
        QCOMPARE(spy->count(), 0);
    QCOMPARE(tag.Font, before.Font);
    // After the sync ApplyFormat must be true, and the typing below checks the same in practice:
    // the user's 9 is applied.
    QVERIFY(FSize->ApplyFormat());

    // Afterwards the box applies what the user types again.
    FSize->setFocus();
    FSize->selectAll();
    QTest::keyClicks(FSize, QStringLiteral("9"));
    QCOMPARE(sizes(sizesChosen), QList<double>{9});
}

void TFormatControlsTest::nullTagChangesNothing()
{
    QVERIFY(FName->SelectFontName(FFamilies[1]));
    FSize->ShowSize(11);
    FControls.Italic->setChecked(true);
    // A null tag must leave the font name, the size and every action exactly as set above.
    FControls.SyncFormatControls(nullptr);
    QCOMPARE(FName->currentText(), FFamilies[1]);
    QCOMPARE(FSize->text(), QStringLiteral("11"));
    QVERIFY(FControls.Italic->isChecked());
    QVERIFY(!FControls.Bold->isChecked());
}

QF_TEST(TFormatControlsTest)
#include "tformatcontrolstest.moc"

/*
 * Tests a work page end to end: loading templates into the tag grid and preview, editing values by
 * typing and with the value editor, moving between tags, switching tag merging, formatting tags,
 * saving and reopening values and building documents. One TQFOptions, made in initTestCase, is
 * shared by every test, and tests that change a setting restore it with a scope guard. init gives
 * each test a new page, prompter and cleared desktop record. cleanup destroys the page and then
 * requires the redirected temporary folder to be empty. Grid cells are addressed as Cell(column,
 * row): row 0 is the header, column 0 the row number, column 1 the tag name and column 2 the
 * value.
 */
#include "qftest.h"

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tflowdocument.h"
#include "memorysettingsfile.h"
#include "recordingdesktop.h"
#include "core/platform/tregistry.h"
#include "scriptedprompter.h"
#include "core/settings/tqfoptions.h"
#include "core/tags/twordlabel.h"
#include "ui/workpage/previewimporter.h"
#include "ui/workpage/tstringgrid.h"
#include "ui/workpage/tworkarea.h"
#include "ui/workpage/tworkpage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Gathers column c from row 1 to the last row, leaving out the header row 0.
QStringList column(const TStringGrid &grid, int c)
{
    QStringList cells;
    for (int r = 1; r < grid.RowCount(); ++r)
        cells << grid.Cell(c, r);
    return cells;
}

// Reads the whole file so the template's bytes can be compared before and after a build.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TWorkPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsGridPreviewAndProgress_data();
    void loadsGridPreviewAndProgress();
    void repeatedLoadAndNoTags();
    void brokenTemplateIsReported();
    void typingAndTheValueEditor();
    void navigationMarksThePreview();
    void mergeSwitchKeepsValues();
    void formattingTheCurrentTag();
    void setTagValueFoldsAsciiOnly();
    void buildsTheDocument();
    void savedValuesBuildTheSameDocument();
    void emptyTagsAskBeforeBuilding();
    void previewWithValuesShowsTheBuiltText_data();
    void previewWithValuesShowsTheBuiltText();
    void fillsOtherStoriesWhenAsked_data();
    void fillsOtherStoriesWhenAsked();
    void previewKeepsEachRunsLook();

private:
    TWorkPage &page() { return *FPage; }
    TStringGrid &grid() { return *FPage->Area()->WorkGrid; }
    void load(const QString &fixture, bool merged);

    // Receives the program's temporary files through TMPDIR; cleanup checks it is empty after
    // every test.
    QTemporaryDir FTemp;
    QTemporaryDir FOutput;
    TScriptedPrompter FPrompter;
    TRecordingDesktop FDesktop;
    // Made once for the whole run, so a setting changed by one test stays changed for the next
    // unless it is restored.
    std::unique_ptr<TQFOptions> FOptions;
    // Recreated by init for each test; the fixtures page() and grid() dereference it.
    std::unique_ptr<TWorkPage> FPage;
};

void TWorkPageTest::initTestCase()
{
    // Every temporary file of the program goes here, so the test sees leftovers.
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    // The TMPDIR change comes first, before anything is created that might write a temporary file.
    FOptions = std::make_unique<TQFOptions>(
        std::make_unique<TRegistry>(QStringLiteral("/mem/settings.json"), std::make_shared<TMemorySettingsFile>()),
        FPrompter, FOutput.path());
    // Built documents go under "built", and buildsTheDocument checks the opened path begins there.
    FOptions->SetOutputFolder(FOutput.filePath(QStringLiteral("built")));
    // Most tests build with tags left empty; one turns the question on.
    FOptions->SetAskEmptyTags(false);
}

void TWorkPageTest::init()
{
    // The desktop record is cleared too, so counts of opened files start at zero in every test.
    FPrompter = TScriptedPrompter();
    FDesktop.opened.clear();
    FPage = std::make_unique<TWorkPage>(FPrompter, &FDesktop, nullptr, FOptions.get());
    FPage->resize(800, 600);
    FPage->show();
}

void TWorkPageTest::cleanup()
{
    FPage.reset();
    // The page is destroyed first, so any temporary files it still holds are gone before the
    // folder is checked.
    QCOMPARE(QDir(FTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TWorkPageTest::load(const QString &fixture, bool merged)
{
    page().LoadTemplate(QfTest::fixturePath(fixture), merged);
}

void TWorkPageTest::loadsGridPreviewAndProgress_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("progress");
    // Per occurrence, each tag occurrence gets its own row: the two A's give two rows and "a" gets
    // a third.
    QTest::newRow("docx per occurrence") << "ui-abab.docx" << false
                                         << QStringList{"A", "B", "A", "a", "Total"}
                                         << QList<int>{5, 15, 50, 60, 70, 80, 90, 100};
    // Merged, the two "A" occurrences share one row while "a" keeps its own, so the list shrinks
    // from five to four.
    QTest::newRow("docx merged") << "ui-abab.docx" << true << QStringList{"A", "B", "a", "Total"}
                                 << QList<int>{5, 15, 50, 60, 70, 80, 90, 100};
    // Empty names and progress mean this row only checks that more than one tag row was loaded.
    QTest::newRow("rtf from LibreOffice") << "rtf-libreoffice.rtf" << false << QStringList() << QList<int>();
}

void TWorkPageTest::loadsGridPreviewAndProgress()
{
    QFETCH(QString, fixture);
    QFETCH(bool, merged);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, progress);
    // Both spies exist before the load, so the progress signals emitted while loading are
    // recorded.
    QSignalSpy loaded(&page(), &TWorkPage::OnTemplateLoaded);
    QSignalSpy positions(page().Area(), &TWorkArea::ProgressChanged);
    load(fixture, merged);

    QCOMPARE(loaded.count(), 1);
    QVERIFY(!page().IsBusy());
    QVERIFY(!page().Area()->ProgressBar->isVisible());
    QVERIFY(FPrompter.messages.isEmpty());
    if (!names.isEmpty()) {
        QCOMPARE(column(grid(), 1), names);
        QList<int> seen;
        for (const QList<QVariant> &args : positions)
            seen << args.first().toInt();
        QCOMPARE(seen, progress);
    } else {
        QVERIFY(grid().RowCount() > 2);
    }
    // Row numbers start at "1", every value is empty after a load, and the first tag row is
    // current.
    QCOMPARE(column(grid(), 0).first(), QStringLiteral("1"));
    QVERIFY(column(grid(), 2).join(QString()).isEmpty());
    QCOMPARE(grid().Row(), 1);
    // The preview shows the template, with the first tag marked.
    const QTextEdit *preview = page().Area()->ViewContainer;
    QVERIFY(preview->toPlainText().contains(QStringLiteral("{{")));
    // The preview selects the first row's tag written with its braces, e.g. "{{A}}" for
    // ui-abab.docx.
    QCOMPARE(preview->textCursor().selectedText(), QStringLiteral("{{%1}}").arg(grid().Cell(1, 1)));
}

void TWorkPageTest::repeatedLoadAndNoTags()
{
    load(QStringLiteral("ui-abab.docx"), false);
    const int rows = grid().RowCount();
    grid().SetCell(2, 1, QStringLiteral("kept"));
    // Loading the same file again, even with another merge flag, only reports it and keeps the
    // grid and the typed value.
    load(QStringLiteral("ui-abab.docx"), true);
    QCOMPARE(FPrompter.messages, QStringList{"Template ui-abab.docx is already loaded."});
    QCOMPARE(grid().RowCount(), rows);
    QCOMPARE(grid().Cell(2, 1), QStringLiteral("kept"));

    FPrompter.messages.clear();
    // A second page, so its load is not refused as the template already loaded by page().
    TWorkPage empty(FPrompter, &FDesktop, nullptr, FOptions.get());
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.rtf"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi No tags here.\\par}");
    file.close();
    empty.LoadTemplate(plain, false);
    QCOMPARE(FPrompter.messages, QStringList{"In this document are not found labels."});
    // Two rows, the same count an empty page keeps after a failed load in
    // brokenTemplateIsReported.
    QCOMPARE(empty.Area()->WorkGrid->RowCount(), 2);
    QVERIFY(empty.Area()->ViewContainer->toPlainText().contains(QStringLiteral("No tags here.")));
}

void TWorkPageTest::brokenTemplateIsReported()
{
    QSignalSpy loaded(&page(), &TWorkPage::OnTemplateLoaded);
    const QString path = QfTest::fixturePath(QStringLiteral("cli-not-a-document.docx"));
    // The load is expected to throw an Exception whose message names the file; reaching QFAIL
    // means it did not.
    try {
        page().LoadTemplate(path, false);
        QFAIL("a text file was loaded as a template");
    } catch (const Exception &e) {
        QVERIFY2(e.message().contains(QStringLiteral("cli-not-a-document.docx")), qPrintable(e.message()));
    }
    // After the failure nothing is left busy: no signal, no progress bar, no tag rows and no
    // override cursor.
    QCOMPARE(loaded.count(), 0);
    QVERIFY(!page().IsBusy());
    QVERIFY(!page().Area()->ProgressBar->isVisible());
    QCOMPARE(grid().RowCount(), 2);
    QVERIFY(!QApplication::overrideCursor());
}

void TWorkPageTest::typingAndTheValueEditor()
{
    load(QStringLiteral("ui-abab.docx"), false);
    QApplication::setActiveWindow(&page());
    grid().setFocus();
    QTest::keyClicks(&grid(), QStringLiteral("A")); // typing opens the cell editor
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    QTest::keyClicks(editor, QStringLiteral("nn"));
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY waits until the committed editor text reaches the value cell of row 1.
    QTRY_COMPARE(grid().Cell(2, 1), QStringLiteral("Ann"));

    // Scripts the text the value editor returns; the "\r\n" must survive unchanged into the cell.
    FPrompter.edits = {QStringLiteral("two\r\nlines")};
    // Model rows are one less than grid rows: index(1, 2) is grid cell (2, 2), the value of tag B,
    // hence the caption "Edit Tag: B".
    const QRect cell = grid().visualRect(grid().Model().index(1, 2));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(FPrompter.editCaptions, QStringList{"Edit Tag: B"});
    QCOMPARE(grid().Cell(2, 2), QStringLiteral("two\r\nlines"));
    // Cancelling keeps the value.
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(grid().Cell(2, 2), QStringLiteral("two\r\nlines"));

    // A click on a tag name does not move the current cell.
    const int row = grid().Row();
    // Model index(3, 1) is the name cell of grid row 4.
    const QRect name = grid().visualRect(grid().Model().index(3, 1));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, name.center());
    QCOMPARE(grid().Row(), row);
    QCOMPARE(grid().Col(), 2);
}

void TWorkPageTest::navigationMarksThePreview()
{
    load(QStringLiteral("ui-abab.docx"), false);
    const QTextEdit *preview = page().Area()->ViewContainer;
    QSignalSpy selected(&page(), &TWorkPage::OnTagSelected);
    // From row 1, two steps reach row 3, the second A, and each step emits OnTagSelected once.
    page().NextTag();
    page().NextTag();
    QCOMPARE(grid().Row(), 3);
    QCOMPARE(selected.count(), 2);
    QCOMPARE(page().SelectedTag()->Occurrence, 2);
    // The second {{A}}: its paragraph holds "{{A}} and {{B}} then {{A}}.".
    const QTextCursor cursor = preview->textCursor();
    QCOMPARE(cursor.selectedText(), QStringLiteral("{{A}}"));
    // Offset within the paragraph: "{{A}}" takes 0 to 4, " and " 5 to 9, "{{B}}" 10 to 14, " then
    // " 15 to 20, so the second {{A}} starts at 21.
    QCOMPARE(cursor.selectionStart() - cursor.block().position(), 21);
    page().NextTag();
    // {{a}} is found case-insensitively: the first "{{A}}" after the start.
    QCOMPARE(preview->textCursor().selectedText().toUpper(), QStringLiteral("{{A}}"));
    page().NextTag();
    page().NextTag(); // on the last row: nothing changes
    QCOMPARE(grid().Row(), 5);
    page().PrevTag();
    QCOMPARE(grid().Row(), 4);
    // Row 4 needs only three steps back to row 1; the other three show PrevTag stops at the first
    // row.
    for (int i = 0; i < 6; ++i)
        page().PrevTag();
    QCOMPARE(grid().Row(), 1);
}

void TWorkPageTest::mergeSwitchKeepsValues()
{
    load(QStringLiteral("ui-abab.docx"), false);
    grid().SetCell(2, 3, QStringLiteral("second A"));
    grid().SetCell(2, 2, QStringLiteral("b"));
    // The merged A row takes the only A value that was typed, the second occurrence's.
    page().SetMergeTags(true);
    // Merged rows are A, B, a, Total; "a" and Total have no value.
    QCOMPARE(column(grid(), 2), (QStringList{"second A", "b", "", ""}));
    grid().SetCell(2, 1, QStringLiteral("every A"));
    page().SetMergeTags(true); // unchanged: nothing happens
    QCOMPARE(grid().Cell(2, 1), QStringLiteral("every A"));
    page().SetMergeTags(false);
    // Unmerging copies the merged A value to both A rows while "a" stays empty.
    QCOMPARE(column(grid(), 2), (QStringList{"every A", "b", "every A", "", ""}));
}

void TWorkPageTest::formattingTheCurrentTag()
{
    TWorkPage empty(FPrompter, &FDesktop, nullptr, FOptions.get());
    empty.ToggleTagBold(); // no tag: nothing happens
    QVERIFY(!empty.SelectedTag());

    load(QStringLiteral("ui-abab.docx"), false);
    // Four steps from row 1 reach row 5, Total, which is bold in the template.
    page().NextTag();
    page().NextTag();
    page().NextTag();
    page().NextTag();
    TWordLabel *total = page().SelectedTag();
    QCOMPARE(total->TagName, QStringLiteral("Total"));
    QVERIFY(total->Font.Style.testFlag(TFontStyle::Bold));
    page().ToggleTagBold();
    QVERIFY(!total->Font.Style.testFlag(TFontStyle::Bold));
    page().ToggleTagBold();
    QVERIFY(total->Font.Style.testFlag(TFontStyle::Bold));
    page().ToggleTagItalic();
    page().SetTagFontName(QStringLiteral("Liberation Mono"));
    page().SetTagFontSize(10.5);
    // Colours are given as 0xBBGGRR; previewKeepsEachRunsLook shows 0x0000FF becoming red.
    page().SetTagFontColor(0x0000FF);
    page().SetTagHighlight(0x00FFFF);
    QCOMPARE(total->Font.Name, QStringLiteral("Liberation Mono"));
    QCOMPARE(total->Font.Size, 10.5);
    QVERIFY(total->Font.Style.testFlag(TFontStyle::Italic));
    QCOMPARE(total->HighlightColor, TColor(0x00FFFF));
}

void TWorkPageTest::setTagValueFoldsAsciiOnly()
{
    load(QStringLiteral("ui-abab.docx"), false);
    page().Area()->SetTagValue(QStringLiteral("a"), QStringLiteral("x"));
    // "a" sets rows 1, 3 and 4, both A occurrences and "a", ignoring case.
    QCOMPARE(column(grid(), 2), (QStringList{"x", "", "x", "x", ""}));
    // "tötal" matches no tag name, so Total's value stays empty.
    page().Area()->SetTagValue(QStringLiteral("tötal"), QStringLiteral("no"));
    QCOMPARE(grid().Cell(2, 5), QString());
    // ClearValues empties every value cell.
    page().ClearValues();
    QCOMPARE(column(grid(), 2).join(QString()), QString());
}

void TWorkPageTest::buildsTheDocument()
{
    const QString template_ = QfTest::fixturePath(QStringLiteral("ui-abab.docx"));
    const QByteArray before = fileBytes(template_);
    const QDateTime modified = QFileInfo(template_).lastModified();
    load(QStringLiteral("ui-abab.docx"), false);
    // Rows 2 (B) and 4 (a) stay empty, so the build removes those tags.
    grid().SetCell(2, 1, QStringLiteral("X"));
    grid().SetCell(2, 3, QStringLiteral("Y"));
    grid().SetCell(2, 5, QStringLiteral("1\r\n2"));
    page().NextTag();
    page().NextTag();
    page().NextTag();
    page().NextTag();
    page().ToggleTagItalic();
    QSignalSpy positions(page().Area(), &TWorkArea::ProgressChanged);
    page().BuildDocument();

    QList<int> seen;
    for (const QList<QVariant> &args : positions)
        seen << args.first().toInt();
    // The progress positions a build reports for this template, in order.
    QCOMPARE(seen, (QList<int>{5, 15, 22, 29, 36, 43, 50, 90}));
    QCOMPARE(FDesktop.opened.size(), 1);
    const QString built = FDesktop.opened.first();
    QVERIFY(built.startsWith(FOutput.filePath(QStringLiteral("built/ui-abab "))));
    const std::unique_ptr<IDocumentBackend> doc = OpenDocumentBackend(built);
    // The removed tags leave double spaces; the value's "\r\n" becomes a paragraph mark "\r"
    // inside the document text.
    QCOMPARE(doc->Text(), QStringLiteral("X and  then Y.\rAgain  and 1\r2.\r"));
    const TCharFormat total = doc->Format(int(doc->Text().indexOf(QLatin1Char('1'))), int(doc->Text().indexOf(QLatin1Char('1'))) + 1);
    // Total keeps its bold from the template and gets the italic toggled above.
    QCOMPARE(total.Bold, 1);
    QCOMPARE(total.Italic, 1);
    // The build works on a copy: the template's bytes and modification time are unchanged.
    QCOMPARE(fileBytes(template_), before);
    QCOMPARE(QFileInfo(template_).lastModified(), modified);
    // The built text is also put on the clipboard, with paragraph marks written as "\n".
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("X and  then Y.\nAgain  and 1\n2.\n"));

    // Building again gives another document.
    page().BuildDocument();
    QCOMPARE(FDesktop.opened.size(), 2);
    QVERIFY(FDesktop.opened[1] != built);
}

void TWorkPageTest::emptyTagsAskBeforeBuilding()
{
    FOptions->SetAskEmptyTags(true);
    const auto restore = qScopeGuard([this] { FOptions->SetAskEmptyTags(false); });
    load(QStringLiteral("ui-abab.docx"), false);
    grid().SetCell(2, 1, QStringLiteral("X"));
    grid().SetCell(2, 5, QStringLiteral("1"));
    page().BuildDocument(); // answered No
    // Rows 2, 3 and 4 are empty, so the question counts three tags.
    QCOMPARE(FPrompter.questions,
             QStringList{QStringLiteral("3 tags have no value and will be removed. Build anyway?")});
    QVERIFY(FDesktop.opened.isEmpty());
    // Yes with "Don't ask again": built, and no question any more.
    FPrompter.answers = {true};
    FPrompter.dontAskTicks = {true};
    page().BuildDocument();
    QCOMPARE(FDesktop.opened.size(), 1);
    // Ticking "Don't ask again" turns the option off in the shared options.
    QVERIFY(!FOptions->GetAskEmptyTags());
    page().BuildDocument();
    QCOMPARE(FDesktop.opened.size(), 2);
    // Still only the two questions already asked: the third build asked nothing.
    QCOMPARE(FPrompter.questions.size(), 2);
    // Every value typed: nothing to ask.
    FOptions->SetAskEmptyTags(true);
    for (int r = 1; r < grid().RowCount(); ++r)
        grid().SetCell(2, r, QStringLiteral("v"));
    page().BuildDocument();
    QCOMPARE(FDesktop.opened.size(), 3);
    QCOMPARE(FPrompter.questions.size(), 2);
}

void TWorkPageTest::savedValuesBuildTheSameDocument()
{
    // Typed and formatted per occurrence, saved, built; then a new page opens
    // the file and builds the same document.
    load(QStringLiteral("ui-abab.docx"), false);
    grid().SetCell(2, 1, QStringLiteral("First A"));
    grid().SetCell(2, 3, QStringLiteral("Second A"));
    grid().SetCell(2, 5, QStringLiteral("9"));
    // Makes the second A current, so the formatting below applies to that occurrence only.
    grid().SetCurrentCell(2, 3);
    page().ToggleTagItalic();
    page().SetTagFontColor(0x0000C0);
    page().SetTagHighlight(0x00FFFF);
    const QString saved = FOutput.filePath(QStringLiteral("work"));
    // Scripts the save dialog's answer; SaveValues adds ".json", as the reopened path below shows.
    FPrompter.saveFiles << QPair<QString, QString>(saved, QString());
    page().SaveValues();
    QVERIFY(FPrompter.errors.isEmpty());
    page().BuildDocument();
    QCOMPARE(FDesktop.opened.size(), 1);
    const QString first = OpenDocumentBackend(FDesktop.opened.first())->Text();

    // A new page, prompter and desktop record, so the rebuild counts from zero.
    init();
    load(QStringLiteral("ui-abab.docx"), false);
    FPrompter.files << saved + QStringLiteral(".json");
    page().OpenValues();
    // Values come back per occurrence, with rows 2 and 4 still empty.
    QCOMPARE(column(grid(), 2), (QStringList{"First A", "", "Second A", "", "9"}));
    QVERIFY(FPrompter.messages.isEmpty());
    page().BuildDocument();

    QCOMPARE(FDesktop.opened.size(), 1);
    const auto rebuilt = OpenDocumentBackend(FDesktop.opened.first());
    const QString text = rebuilt->Text();
    QCOMPARE(text, first);
    QCOMPARE(text, QStringLiteral("First A and  then Second A.\rAgain  and 9.\r"));
    const int at = int(text.indexOf(QLatin1String("Second A")));
    // Eight characters, the length of "Second A".
    const TCharFormat second = rebuilt->Format(at, at + 8);
    QCOMPARE(second.Italic, 1);
    QCOMPARE(second.Color, quint32(0x0000C0));
    QCOMPARE(second.HighlightColorIndex, 7);
    // "First A" starts at 0 and took none of the second occurrence's italic.
    QCOMPARE(rebuilt->Format(0, 7).Italic, 0);

    // Names the template does not have are reported, the rest still loads.
    const QString other = FOutput.filePath(QStringLiteral("other.json"));
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // "Total" matches a tag; the single message names "Nope" but not "A#9".
    file.write(R"({"Total": "7", "Nope": "x", "A#9": "y"})");
    file.close();
    FPrompter.files << other;
    page().OpenValues();
    QCOMPARE(grid().Cell(2, 5), QStringLiteral("7"));
    QCOMPARE(FPrompter.messages.size(), 1);
    QVERIFY2(FPrompter.messages.first().contains(QStringLiteral("Nope")) && !FPrompter.messages.first().contains(QStringLiteral("A#9")),
             qPrintable(FPrompter.messages.first()));
}

void TWorkPageTest::previewWithValuesShowsTheBuiltText_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("merged");
    // Each of the six sample templates is loaded both merged and per occurrence.
    for (const char *name : {"Offer.docx", "Letter.docx", "Contract.docx", "Offer.rtf", "Letter.rtf", "Contract.rtf"})
        for (const bool merged : {true, false})
            QTest::addRow("%s %s", name, merged ? "merged" : "per occurrence") << QString::fromLatin1(name) << merged;
}

void TWorkPageTest::previewWithValuesShowsTheBuiltText()
{
    QFETCH(QString, sample);
    QFETCH(bool, merged);
    // The samples come from the program's template folder, found relative to QF_TEST_DATA_DIR.
    page().LoadTemplate(QStringLiteral(QF_TEST_DATA_DIR "/../../data/templates/") + sample, merged);
    QTextEdit &view = *page().Area()->ViewContainer;
    const QString templateText = view.document()->toPlainText();
    // Every other row gets a value, some over two lines; the rest are removed.
    for (int r = 1; r < grid().RowCount(); r += 2)
        grid().SetCell(2, r, r % 4 == 1 ? QStringLiteral("Value %1").arg(r) : QStringLiteral("Line %1\r\nnext").arg(r));
    grid().SetCurrentCell(2, 1);
    page().ToggleTagBold();
    page().SetShowValues(true);
    const QString shown = view.document()->toPlainText();
    // With values shown, no tag braces are left; empty tags are removed as in a build.
    QVERIFY(!shown.contains(QLatin1String("{{")));
    // The current row's value is marked.
    QCOMPARE(view.textCursor().selectedText(), QStringLiteral("Value 1"));

    page().BuildDocument();
    QCOMPARE(FDesktop.opened.size(), 1);
    QTextDocument built;
    ImportFlowDocument(OpenDocumentBackend(FDesktop.opened.first())->ExportFlow(), built);
    // The built document, turned back into a QTextDocument by the preview's own importer, must
    // give the same plain text.
    QCOMPARE(shown, built.toPlainText());

    // Typing shows after a pause; switched off, the template is back.
    grid().SetCell(2, 1, QStringLiteral("Changed"));
    // QTRY because the preview updates only after a pause in typing.
    QTRY_VERIFY(view.document()->toPlainText().contains(QLatin1String("Changed")));
    page().SetShowValues(false);
    QCOMPARE(view.document()->toPlainText(), templateText);
}

void TWorkPageTest::fillsOtherStoriesWhenAsked_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("docx") << "check-libreoffice.docx";
    QTest::newRow("rtf") << "check-libreoffice.rtf";
}

// With "Fill tags in headers and footers" the grid lists the other stories'
// tags after the main text's, the preview shows their paragraphs after it,
// and the build fills them.
void TWorkPageTest::fillsOtherStoriesWhenAsked()
{
    QFETCH(QString, fixture);
    // Switched on only for this test; the guard switches it off again at every exit.
    FOptions->SetFillAllStories(true);
    const auto restore = qScopeGuard([this] { FOptions->SetFillAllStories(false); });
    load(fixture, true);
    // Tags of the main text come first, then those of the header, footer, note and text box.
    QCOMPARE(column(grid(), 1),
             (QStringList{"Name", "After", "name", "HeadTag", "FootTag", "NoteTag", "BoxTag"}));
    QTextEdit *preview = page().Area()->ViewContainer;
    const QString shown = preview->toPlainText();
    QVERIFY2(shown.indexOf(QStringLiteral("Header {{HeadTag}}")) > shown.indexOf(QStringLiteral("{{After}}")),
             qPrintable(shown));
    // Selects the first occurrence of BoxTag, whose paragraph is shown in the preview after the
    // main text.
    page().Area()->SelectTagInPreview(QStringLiteral("BoxTag"), 1);
    QCOMPARE(preview->textCursor().selectedText(), QStringLiteral("{{BoxTag}}"));

    grid().SetCell(2, 4, QStringLiteral("Top"));
    grid().SetCell(2, 6, QStringLiteral("Noted"));
    page().BuildDocument();
    QCOMPARE(FDesktop.opened.size(), 1);
    // TStories::All reads every story, so header and note text are included.
    const QString text = OpenDocumentBackend(FDesktop.opened.first(), TStories::All)->Text();
    QVERIFY2(text.contains(QStringLiteral("Header Top")) && text.contains(QStringLiteral("Note Noted"))
                 && !text.contains(QStringLiteral("{{")),
             qPrintable(text));
}

// Runs that look alike go into the preview together and runs that differ
// keep their own look, also when a look returns after others.
void TWorkPageTest::previewKeepsEachRunsLook()
{
    const auto look = [](int bold, int italic, quint32 color) {
        TCharFormat f;
        f.Name = QStringLiteral("Liberation Serif");
        f.Size = 11;
        f.Bold = bold;
        f.Italic = italic;
        f.Color = color;
        return f;
    };
    // 0x0000FF is read as a Word colour, which the preview must show as red.
    const TCharFormat plain = look(0, 0, WordConst::wdColorAutomatic), bold = look(1, 0, WordConst::wdColorAutomatic),
                      red = look(0, 1, 0x0000FF);
    TFlowDocument flow;
    TFlowParagraph first;
    // Both "ab" and "cd" are plain, so they may be joined; "F\x0Bg" holds a line break inside a
    // run.
    first.Runs = {{QStringLiteral("ab"), plain}, {QStringLiteral("cd"), plain}, {QStringLiteral("E"), bold},
                  {QStringLiteral("F\x0Bg"), red}, {QStringLiteral("h"), plain}, {QStringLiteral("I"), bold}};
    // Copies the first paragraph's settings, then changes only the alignment and runs.
    TFlowParagraph centred = first;
    centred.Alignment = TFlowAlignment::Center;
    centred.Runs = {{QStringLiteral("mid"), red}};
    // Copied from first, not from centred, so the last paragraph must be left aligned again.
    TFlowParagraph last = first;
    last.Runs = {{QStringLiteral("end"), bold}};
    flow.Blocks = {first, centred, last};
    QTextDocument document;
    ImportFlowDocument(flow, document);

    QCOMPARE(document.blockCount(), 3);
    // The line break \x0B appears in the block as U+2028.
    QCOMPARE(document.firstBlock().text(), QStringLiteral("abcdEF\u2028ghI"));
    // One letter per character: "abcd" p, "E" B, "F", U+2028 and "g" r, "h" p, "I" B.
    const QString expected = QStringLiteral("ppppBrrrpB"); // p plain, B bold, r red italic
    QTextCursor cursor(&document);
    for (int i = 0; i < expected.size(); ++i) {
        cursor.setPosition(i + 1); // the format of the character before
        const QTextCharFormat f = cursor.charFormat();
        // Bold is checked first; the red look is the only italic one, so italic means r.
        const QChar kind = f.fontWeight() == QFont::Bold ? u'B' : f.fontItalic() ? u'r' : u'p';
        QVERIFY2(kind == expected[i], qPrintable(QStringLiteral("character %1").arg(i)));
        if (kind == u'r')
            QCOMPARE(f.foreground().color(), QColor(Qt::red));
    }
    const QTextBlock middle = document.firstBlock().next();
    QCOMPARE(middle.blockFormat().alignment(), Qt::AlignHCenter);
    // The centring did not carry over to the next paragraph.
    QCOMPARE(middle.next().blockFormat().alignment(), Qt::AlignLeft);
    cursor.setPosition(middle.next().position() + 1);
    // The bold look returns in the last paragraph after the plain and red runs.
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
}

QF_TEST(TWorkPageTest)
#include "tworkpagetest.moc"

/*
 * Tests the findings panel of a work area: templates written as small RTF files are loaded, and
 * the panel's list of findings is compared and then used to move the preview selection. A
 * double-click, a click or Return on a finding selects that finding's text in the preview, found
 * at its plain-text position. A finding with no place in the preview leaves the selection as it
 * was. Without findings the panel stays hidden until Reveal shows a single "No problems found."
 * row. Each test gets a fresh prompter and work area from init, and cleanup destroys the area.
 */
#include "qftest.h"

#include "scriptedprompter.h"
#include "ui/workpage/tfindingspanel.h"
#include "ui/workpage/tworkarea.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

// Wraps the body in a minimal RTF header with one Arial font and returns the path whether or not
// the file could be opened, so callers pass it straight to LoadTemplate.
QString writeRtf(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "}");
    return path;
}

} // namespace

class FindingsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findingSelectsItsPlace();
    void hiddenWithoutFindings();
    void clickShowsTheUnclosedBracket();

private:
    QTemporaryDir FDir;
    TScriptedPrompter FPrompter;
    std::unique_ptr<TWorkArea> FArea;
};

void FindingsPanelTest::init()
{
    // A fresh prompter per test, so recorded messages and scripted answers never leak from one
    // test to the next.
    FPrompter = TScriptedPrompter();
    FArea = std::make_unique<TWorkArea>(FPrompter, nullptr, nullptr);
    FArea->resize(800, 600);
    FArea->show();
    // The area is shown and made active so that mouse and key events reach the list and isVisible
    // reports real visibility.
    QApplication::setActiveWindow(FArea.get());
}

void FindingsPanelTest::cleanup()
{
    FArea.reset();
}

void FindingsPanelTest::findingSelectsItsPlace()
{
    // The second "}}" of the first paragraph closes nothing; the case
    // clash's place is the second paragraph's {{NAME}}, whose earlier
    // spelling {{Name}} the preview's search (ignoring case) also matches.
    FArea->LoadTemplate(writeRtf(FDir.filePath(QStringLiteral("t.rtf")),
                                 "Dear \\{\\{Name\\}\\}\\par Yours \\{\\{NAME\\}\\}\\par"
                                 "{\\header \\pard \\{\\{Page\\}\\}\\par}Total\\}\\} \\{\\{Lost\\}\\}\\par"),
                        false);
    TFindingsPanel *panel = FArea->FindingsPanel;
    QVERIFY(panel->isVisible());
    QListWidget *list = panel->FindingsList;
    // Exactly three findings, in this order: the case clash at {{NAME}}, the stray closer after
    // "Total", and the header tag {{Page}}.
    QCOMPARE(list->count(), 3);
    QVERIFY(list->item(0)->text().contains(QStringLiteral("{{NAME}}")));
    QVERIFY(list->item(1)->text().contains(QStringLiteral("Total}}")));
    QVERIFY(list->item(2)->text().contains(QStringLiteral("{{Page}}")));

    QTextEdit *preview = FArea->ViewContainer;
    // Reports the preview selection as "text@start", so one comparison checks both what is
    // selected and where.
    const auto selected = [preview] {
        const QTextCursor cursor = preview->textCursor();
        return QStringLiteral("%1@%2").arg(cursor.selectedText()).arg(cursor.selectionStart());
    };
    const QString text = preview->toPlainText();
    const auto doubleClick = [list](int row) {
        list->scrollToItem(list->item(row));
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // The widget form of mouseDClick sends only the double-click; a
        // real one follows a press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(1);
    // The stray "}}" sits right before " {{Lost", so that indexOf gives its plain-text position;
    // the "}}" closing {{Name}} earlier is not the one selected.
    QCOMPARE(selected(), QStringLiteral("}}@%1").arg(text.indexOf(QStringLiteral("}} {{Lost"))));

    list->setFocus();
    list->setCurrentRow(0);
    // Return on the current row acts like a double-click on it.
    QTest::keyClick(list, Qt::Key_Return);
    // indexOf is case-sensitive, so this is the second paragraph's {{NAME}}, not the earlier
    // {{Name}}.
    QCOMPARE(selected(), QStringLiteral("{{NAME}}@%1").arg(text.indexOf(QStringLiteral("{{NAME}}"))));

    // The header tag has no place in the preview: the selection stays.
    doubleClick(2);
    QCOMPARE(selected(), QStringLiteral("{{NAME}}@%1").arg(text.indexOf(QStringLiteral("{{NAME}}"))));
}

void FindingsPanelTest::hiddenWithoutFindings()
{
    FArea->LoadTemplate(writeRtf(FDir.filePath(QStringLiteral("clean.rtf")), "Dear \\{\\{Name\\}\\}\\par"), false);
    QVERIFY(!FArea->FindingsPanel->isVisible());
    // With no findings the list stays empty rather than holding the placeholder row.
    QCOMPARE(FArea->FindingsPanel->FindingsList->count(), 0);
    // "Check template" shows it anyway, saying so.
    FArea->FindingsPanel->Reveal();
    QVERIFY(FArea->FindingsPanel->isVisible());
    // Reveal adds the placeholder as the only row, so count is 1 and not 0.
    QCOMPARE(FArea->FindingsPanel->FindingsList->count(), 1);
    QCOMPARE(FArea->FindingsPanel->FindingsList->item(0)->text(), QStringLiteral("No problems found."));
}

void FindingsPanelTest::clickShowsTheUnclosedBracket()
{
    FArea->LoadTemplate(writeRtf(FDir.filePath(QStringLiteral("u.rtf")),
                                 "Hello \\{\\{Name\\}, from \\{\\{Sender\\}\\}. Split: \\{\\{City\\}\\}\\par"),
                        false);
    QListWidget *list = FArea->FindingsPanel->FindingsList;
    // Only the first finding matters here; the template may yield more than one.
    QVERIFY(list->count() >= 1);
    QVERIFY2(list->item(0)->text().contains(QStringLiteral("{{Name}")), qPrintable(list->item(0)->text()));
    list->scrollToItem(list->item(0));
    // Unlike the double-click test, a single click already moves the preview selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    const QTextCursor cursor = FArea->ViewContainer->textCursor();
    QCOMPARE(cursor.selectedText(), QStringLiteral("{{Name}"));
    // "{{Name}" occurs once in the text, so its first index is the place of the unclosed tag.
    QCOMPARE(cursor.selectionStart(), FArea->ViewContainer->toPlainText().indexOf(QStringLiteral("{{Name}")));
}

QF_TEST(FindingsPanelTest)

#include "findingspaneltest.moc"

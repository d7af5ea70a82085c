/*
 * Tests the batch build dialog, TfrmBatchBuild. Each test reads a fixture template's tags through
 * TWordReport and builds the dialog with a scripted prompter, a recording desktop and an output
 * folder double. It then drives the dialog by clicks or direct calls and checks the result rows,
 * the summary, the files written and the paths handed to the desktop. init resets the shared
 * fields before each test, but FDir lives as long as the test object, so files in it are
 * overwritten rather than recreated. FOptions stays null except in the last test, which uses it to
 * check that a second dialog starts from the first one's choices.
 */
#include "qftest.h"
#include "testfiles.h"

#include "failingoutputfolder.h"
#include "memorysettingsfile.h"
#include "recordingdesktop.h"
#include "scriptedprompter.h"

#include "ui/app/tfrmmdimain.h"
#include "ui/batch/tfrmbatchbuild.h"
#include "core/batch/toutputformat.h"
#include "core/db/tcustomfieldsmanager.h"
#include "core/db/tprofilesmanager.h"
#include "core/db/tsqlitedb.h"
#include "core/docengine/idocumentbackend.h"
#include "core/platform/tregistry.h"
#include "core/settings/tqfoptions.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordreport.h"
#include "ui/workpage/tstringgrid.h"
#include "ui/workpage/tworkarea.h"
#include "ui/workpage/tworkpage.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QScopeGuard>
#include "core/tags/twordlabel.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using QfTest::readAll;
using QfTest::writeFile;

namespace {

QStringList resultTexts(const QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1) + QLatin1Char('|')
                + list->topLevelItem(i)->text(2);
    return texts;
}

// A combo box keeps each entry's enabled state on the items of its model, so the check reads the
// item at that index from the combo's QStandardItemModel.
bool itemEnabled(const QComboBox *combo, int index)
{
    return qobject_cast<QStandardItemModel *>(combo->model())->item(index)->isEnabled();
}

} // namespace

class TfrmBatchBuildTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void buildsFromCsv();
    void unwritableFolderIsReported();
    void cancelStopsTheRest();
    void buildsFromProfiles();
    void formatChoices();
    void pageExportsTags();
    void mainWindowActionsFollowThePage();
    void emptyCellsKeepThePageValuesAndChoicesStay();

private:
    // Builds and shows a dialog on a fixture template. db enables the profiles source, and typed
    // becomes the job's Fallback, which supplies page values for tags.
    std::unique_ptr<TfrmBatchBuild> dialog(const QString &fixture, IOutputFolder &folder, TSQLiteDB *db = nullptr,
                                           std::function<QString(const TWordLabel &)> typed = {});
    QString outFolder() const { return FDir.filePath(QStringLiteral("out")); }
    QString copyShippedDb();

    QTemporaryDir FDir;
    TScriptedPrompter FPrompter;
    TQFOptions *FOptions = nullptr; // where the dialogs keep their choices
    TRecordingDesktop FDesktop;
    TLabelsList FLabels;
};

// Clears the prompter's queued answers and records, the opened paths, the tags and the output
// folder, so each test's checks see only its own effects.
void TfrmBatchBuildTest::init()
{
    FPrompter = TScriptedPrompter();
    FDesktop.opened.clear();
    FLabels.Clear();
    // Later checks count the files in the folder, or expect it to be absent, so anything left by
    // an earlier test would break them.
    QDir(outFolder()).removeRecursively();
}

std::unique_ptr<TfrmBatchBuild> TfrmBatchBuildTest::dialog(const QString &fixture, IOutputFolder &folder, TSQLiteDB *db,
                                                           std::function<QString(const TWordLabel &)> typed)
{
    const QString path = QfTest::fixturePath(fixture);
    TWordReport word;
    word.OpenDocument(path, false);
    FLabels.Clear(); // a second dialog in one test reads the template again
    // job.Labels points at this member, which outlives every dialog built here.
    word.FindLabels(FLabels);
    TBatchJob job;
    job.TemplateFileName = path;
    job.Labels = &FLabels;
    job.Fallback = std::move(typed);
    auto form = std::make_unique<TfrmBatchBuild>(FPrompter, &FDesktop, folder, job, DistinctTagNames(FLabels), db,
                                                 QString(), FOptions);
    // Shown so that visibility checks such as lblFormatNote->isVisible() report the real state.
    form->show();
    return form;
}

QString TfrmBatchBuildTest::copyShippedDb()
{
    const QString path = FDir.filePath(QStringLiteral("profiles.db"));
    // QFile::copy does not overwrite an existing file, so a stale copy is removed first and every
    // call starts from the shipped database.
    QFile::remove(path);
    QFile::copy(QStringLiteral(QF_SHIPPED_DB), path);
    return path;
}

void TfrmBatchBuildTest::buildsFromCsv()
{
    const QString csv = FDir.filePath(QStringLiteral("rows.csv"));
    writeFile(csv, "Name;Order\nAnn;1\nBo\nCy;3\n");
    TFailingOutputFolder folder;
    auto form = dialog(QStringLiteral("cli-pandoc.docx"), folder);
    QVERIFY(!form->btnBuild->isEnabled()); // no table, no folder yet
    // The prompter hands out queued answers in order: the CSV chooser takes the file and the
    // folder chooser takes the folder.
    FPrompter.files << csv;
    FPrompter.folders << outFolder();
    QTest::mouseClick(form->btnChooseCsv, Qt::LeftButton);
    QTest::mouseClick(form->btnChooseFolder, Qt::LeftButton);
    QCOMPARE(form->edCsv->text(), csv);
    QTest::keyClicks(form->edPattern, QStringLiteral("{Name} {Order}"));
    // The format is chosen by its data key rather than by position, so the test does not depend on
    // the order of the entries.
    form->cbFormat->setCurrentIndex(form->cbFormat->findData(QStringLiteral("rtf")));
    QVERIFY(form->btnBuild->isEnabled());
    QTest::mouseClick(form->btnBuild, Qt::LeftButton);

    QVERIFY(FPrompter.errors.isEmpty());
    QCOMPARE(resultTexts(form->lvResults),
             (QStringList{"1|line 2|Ann 1.rtf", "2|line 3|Failed: line 3: 1 cells where the header has 2",
                          "3|line 4|Cy 3.rtf"}));
    QCOMPARE(form->lblSummary->text(), QStringLiteral("2 documents built, 1 row failed in %1.").arg(outFolder()));
    // The text shows the row's Order value in the built document.
    QVERIFY(OpenDocumentBackend(outFolder() + QStringLiteral("/Cy 3.rtf"))->Text().contains(QStringLiteral("order 3 ships")));
    QVERIFY(form->btnOpenFolder->isEnabled());
    QTest::mouseClick(form->btnOpenFolder, Qt::LeftButton);
    // Activating a built row opens its file, and the failed row opens nothing, so the desktop sees
    // the folder (from the button) and then "Cy 3.rtf".
    emit form->lvResults->itemActivated(form->lvResults->topLevelItem(2), 0);
    emit form->lvResults->itemActivated(form->lvResults->topLevelItem(1), 0); // failed: nothing to open
    QCOMPARE(FDesktop.opened, (QStringList{outFolder(), outFolder() + QStringLiteral("/Cy 3.rtf")}));
}

// With the work folder failing, the build stops before any row: one error, no result rows, no
// folder created, and Build stays enabled.
void TfrmBatchBuildTest::unwritableFolderIsReported()
{
    const QString csv = FDir.filePath(QStringLiteral("rows.csv"));
    writeFile(csv, "Name\nAnn\n");
    TFailingOutputFolder folder;
    folder.failWorkFolder = true;
    auto form = dialog(QStringLiteral("cli-pandoc.docx"), folder);
    form->edCsv->setText(csv);
    form->edFolder->setText(outFolder());
    // Calls Build directly, skipping the button, to reach the folder check.
    form->Build();
    QCOMPARE(FPrompter.errors.size(), 1);
    QVERIFY2(FPrompter.errors[0].startsWith(outFolder() + QStringLiteral(": documents cannot be written")),
             qPrintable(FPrompter.errors[0]));
    QCOMPARE(form->lvResults->topLevelItemCount(), 0);
    QVERIFY(!QFileInfo::exists(outFolder()));
    QVERIFY(form->btnBuild->isEnabled()); // the user can choose another folder
}

// The progress handler runs inside Build and clicks Cancel after the first document, so rows 2 and
// 3 end as "Cancelled". With an empty pattern, the only file takes the template's base name plus
// the row number.
void TfrmBatchBuildTest::cancelStopsTheRest()
{
    const QString csv = FDir.filePath(QStringLiteral("rows.csv"));
    writeFile(csv, "Name\nAnn\nBo\nCy\n");
    TFailingOutputFolder folder;
    auto form = dialog(QStringLiteral("cli-pandoc.docx"), folder);
    form->edCsv->setText(csv);
    form->edFolder->setText(outFolder());
    bool closeDisabled = false;
    connect(form.get(), &TfrmBatchBuild::ProgressChanged, this, [&](int done, int) {
        // Recorded on each progress signal, so this holds the state of Close and Build while the
        // build is running.
        closeDisabled = !form->btnClose->isEnabled() && !form->btnBuild->isEnabled();
        if (done == 1)
            QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    });
    form->Build();
    QVERIFY(closeDisabled);
    QCOMPARE(resultTexts(form->lvResults),
             (QStringList{"1|line 2|cli-pandoc-1.docx", "2|line 3|Cancelled", "3|line 4|Cancelled"}));
    // Hidden files are listed too, so nothing else may be left in the folder.
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"cli-pandoc-1.docx"});
    QVERIFY(form->btnClose->isEnabled());
}

void TfrmBatchBuildTest::buildsFromProfiles()
{
    TSQLiteDB db(copyShippedDb(), true);
    TProfilesManager profiles(db);
    // The Home profile's field is "name" in lower case, yet it fills the tag Name ("Ann.docx"), so
    // profile fields match tags regardless of case.
    TCustomFieldsManager(db, profiles.AddProfile({0, QStringLiteral("Home"), QString()}))
        .AddField({0, QStringLiteral("name"), QStringLiteral("Ann")});
    TCustomFieldsManager(db, profiles.AddProfile({0, QStringLiteral("Work"), QString()}))
        .AddField({0, QStringLiteral("Name"), QStringLiteral("Bo")});
    TFailingOutputFolder folder;
    auto form = dialog(QStringLiteral("cli-pandoc.docx"), folder, &db);
    QVERIFY(form->rbProfiles->isEnabled());
    // Clicks near the left edge, where the radio indicator sits.
    QTest::mouseClick(form->rbProfiles, Qt::LeftButton, {}, QPoint(8, form->rbProfiles->height() / 2));
    QVERIFY(form->rbProfiles->isChecked());
    form->edFolder->setText(outFolder());
    QTest::keyClicks(form->edPattern, QStringLiteral("{Name}"));
    QTest::mouseClick(form->btnBuild, Qt::LeftButton);
    QVERIFY(FPrompter.errors.isEmpty());
    // Profile rows are labelled by profile name and come out in the order the profiles were added.
    QCOMPARE(resultTexts(form->lvResults), (QStringList{"1|Home|Ann.docx", "2|Work|Bo.docx"}));
    QVERIFY(OpenDocumentBackend(outFolder() + QStringLiteral("/Ann.docx"))->Text().contains(QStringLiteral("Dear Ann,")));
}

// Whether LibreOffice can be found decides which format entries are enabled. Pointing PATH at a
// folder that does not exist hides it for the dialogs built while PATH is changed.
void TfrmBatchBuildTest::formatChoices()
{
    TFailingOutputFolder folder;
    {
        // An RTF template starts on RTF; its .docx comes through LibreOffice.
        auto form = dialog(QStringLiteral("rtf-pandoc.rtf"), folder);
        // For an RTF template, entry 0 depends on LibreOffice; RTF itself is the default.
        QCOMPARE(itemEnabled(form->cbFormat, 0), LibreOfficeAvailable());
        QCOMPARE(form->cbFormat->currentData().toString(), QStringLiteral("rtf"));
        QVERIFY(!form->rbProfiles->isEnabled()); // no database
    }
    // Without LibreOffice, PDF and ODT are offered disabled, with a note saying why.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(FDir.filePath(QStringLiteral("nothing"))));
    {
        FLabels.Clear();
        auto form = dialog(QStringLiteral("rtf-pandoc.rtf"), folder);
        QVERIFY(!itemEnabled(form->cbFormat, 0));
    }
    FLabels.Clear();
    auto form = dialog(QStringLiteral("cli-pandoc.docx"), folder);
    // PATH is restored before the checks, yet entries 2 and 3 stay disabled, so the dialog settles
    // availability when it is built.
    qputenv("PATH", path);
    QVERIFY(itemEnabled(form->cbFormat, 0));
    QVERIFY(!itemEnabled(form->cbFormat, 2));
    QVERIFY(!itemEnabled(form->cbFormat, 3));
    QVERIFY(form->lblFormatNote->isVisible());
    QVERIFY(form->lblFormatNote->text().contains(QStringLiteral("need LibreOffice")));
}

// Two exports use the same queued filter. "tags.csv" has an extension, which wins and gives CSV;
// "values" has none, so the JSON filter applies and ".json" is appended.
void TfrmBatchBuildTest::pageExportsTags()
{
    TWorkPage page(FPrompter, nullptr, nullptr, nullptr);
    page.LoadTemplate(QfTest::fixturePath(QStringLiteral("cli-libreoffice.docx")), false);
    QVERIFY(page.HasTags());
    page.Area()->SetTagValue(QStringLiteral("Customer"), QStringLiteral("Ann \"A\""));
    // The extension decides; without one, the filter left chosen does.
    const QString csv = FDir.filePath(QStringLiteral("tags.csv"));
    const QString json = FDir.filePath(QStringLiteral("values"));
    const QString jsonFilter = QStringLiteral("JSON names, values and formatting (*.json)");
    FPrompter.saveFiles << QPair<QString, QString>(csv, jsonFilter) << QPair<QString, QString>(json, jsonFilter);
    page.ExportTags();
    page.ExportTags();
    QVERIFY(FPrompter.errors.isEmpty());
    // The CSV holds a UTF-8 byte order mark and one header row of the tag names, ended by CRLF;
    // "city" and "City" are separate tags.
    QCOMPARE(readAll(csv), QByteArray("\xEF\xBB\xBF" "Customer,Company,city,City,Name,Small,Marked\r\n"));
    const QJsonObject values = QJsonDocument::fromJson(readAll(json + QStringLiteral(".json"))).object();
    // One entry per tag, seven matching the seven names in the CSV header.
    QCOMPARE(values.keys().size(), 7);
    // The values file format: each tag's value with its formatting.
    const QJsonObject customer = values.value(QStringLiteral("Customer")).toObject();
    QCOMPARE(customer.value(QStringLiteral("value")).toString(), QStringLiteral("Ann \"A\""));
    QCOMPARE(customer.value(QStringLiteral("font")).toString(), QStringLiteral("Liberation Serif"));
    QCOMPARE(customer.value(QStringLiteral("color")).toString(), QStringLiteral("#C00000"));
    // A tag without a highlight stores null there, not an empty string.
    QVERIFY(customer.value(QStringLiteral("highlight")).isNull());
    QCOMPARE(values.value(QStringLiteral("city")).toObject().value(QStringLiteral("value")).toString(), QString());
}

void TfrmBatchBuildTest::mainWindowActionsFollowThePage()
{
    // The window looks for its database in the folder it is given, so the shipped database is
    // copied there under the name the window expects.
    const QString exeFolder = FDir.filePath(QStringLiteral("app"));
    QDir().mkpath(exeFolder);
    QFile::copy(QStringLiteral(QF_SHIPPED_DB), exeFolder + QStringLiteral("/qlform_db.db"));
    const QString previous = QDir::currentPath();
    // The working directory is restored only after the window's scope ends, so the window is
    // destroyed while FDir is still current.
    QDir::setCurrent(FDir.path());
    {
        TfrmMDIMain window(FPrompter, FDesktop,
                           std::make_unique<TRegistry>(QStringLiteral("/mem/settings.json"),
                                                       std::make_shared<TMemorySettingsFile>()),
                           exeFolder);
        window.show();
        QVERIFY(!window.actionBuildFromTable->isEnabled());
        QVERIFY(!window.actionExportTags->isEnabled());
        window.OpenTemplate(QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")));
        QVERIFY(window.actionBuildFromTable->isEnabled());
        QVERIFY(window.actionExportTags->isEnabled());
        // Cancelling the file chooser writes nothing.
        window.actionExportTags->trigger();
        // No save file was queued, so the chooser was cancelled after being shown once.
        QCOMPARE(FPrompter.saveFilters.size(), 1);
        // The action opens the dialog on the page's template, aimed at the output folder.
        QString shownFolder;
        // The zero timer can only find the dialog if trigger() runs an event loop while the dialog
        // is open; the timer reads the folder and then closes the dialog.
        QTimer::singleShot(0, this, [&shownFolder] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *form = qobject_cast<TfrmBatchBuild *>(w); form && form->isVisible()) {
                    shownFolder = form->edFolder->text();
                    form->btnClose->click();
                }
        });
        window.actionBuildFromTable->trigger();
        // The dialog opens on the folder held in the window's options.
        QCOMPARE(shownFolder, window.Options()->GetOutputFolder());
        window.ClosePage(0);
        // Closing the only page disables the action again.
        QVERIFY(!window.actionBuildFromTable->isEnabled());
    }
    QDir::setCurrent(previous);
}

// The row leaves Order empty. With "keep page values" checked, the fallback's "7" fills it ("Ann
// 7.rtf"); unchecked, the tag comes out empty. A second dialog then reads every choice back from
// the same in-memory options.
void TfrmBatchBuildTest::emptyCellsKeepThePageValuesAndChoicesStay()
{
    TQFOptions options(std::make_unique<TRegistry>(QStringLiteral("/mem/batch.json"),
                                                   std::make_shared<TMemorySettingsFile>()),
                       FPrompter, FDir.path());
    FOptions = &options;
    // The options object lives in this frame, so FOptions is cleared on every exit, including a
    // failed check, and later tests never see a dangling pointer.
    const auto reset = qScopeGuard([this] { FOptions = nullptr; });
    const QString csv = FDir.filePath(QStringLiteral("empty.csv"));
    writeFile(csv, "Name;Order\nAnn;\n");
    const auto typed = [](const TWordLabel &label) {
        // Only Order gets a page value; every other tag's fallback is empty.
        return label.TagName == QLatin1String("Order") ? QStringLiteral("7") : QString();
    };
    TFailingOutputFolder folder;
    {
        auto form = dialog(QStringLiteral("cli-pandoc.docx"), folder, nullptr, typed);
        QVERIFY(form->chKeepPageValues->isChecked());
        form->edCsv->setText(csv);
        form->edFolder->setText(outFolder());
        form->edPattern->setText(QStringLiteral("{Name} {Order}"));
        form->cbFormat->setCurrentIndex(form->cbFormat->findData(QStringLiteral("rtf")));
        QTest::mouseClick(form->btnBuild, Qt::LeftButton);
        QCOMPARE(resultTexts(form->lvResults), QStringList{"1|line 2|Ann 7.rtf"});
        QVERIFY(OpenDocumentBackend(outFolder() + QStringLiteral("/Ann 7.rtf"))->Text().contains(QStringLiteral("order 7 ships")));
        // Off: the empty cell empties the tag, as the table says.
        form->chKeepPageValues->setChecked(false);
        form->edPattern->setText(QStringLiteral("{Name} off"));
        QTest::mouseClick(form->btnBuild, Qt::LeftButton);
        QCOMPARE(resultTexts(form->lvResults), QStringList{"1|line 2|Ann off.rtf"});
        QVERIFY(!OpenDocumentBackend(outFolder() + QStringLiteral("/Ann off.rtf"))->Text().contains(QStringLiteral("7")));
    }
    // The next dialog starts where the last build left it.
    auto again = dialog(QStringLiteral("cli-pandoc.docx"), folder, nullptr, typed);
    QCOMPARE(again->edCsv->text(), csv);
    QCOMPARE(again->edFolder->text(), outFolder());
    QCOMPARE(again->edPattern->text(), QStringLiteral("{Name} off"));
    QCOMPARE(again->cbFormat->currentData().toString(), QStringLiteral("rtf"));
    QVERIFY(!again->chKeepPageValues->isChecked());
}

QF_TEST(TfrmBatchBuildTest)
#include "tfrmbatchbuildtest.moc"

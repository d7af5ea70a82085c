/*
 * End-to-end tests of the command-line program: each slot runs the binary at QF_CLI_PATH through
 * cli(), which returns its exit status, standard output and standard error, then checks the
 * printed JSON or text, the status, the error message and the documents written, reading them back
 * through OpenDocumentBackend. All files go into the one temporary directory FDir, so slots pick
 * distinct names or pass --force when they reuse one. The PDF test renders pages with pdftoppm
 * through renderPages and compares them pixel by pixel with differingShare against LibreOffice's
 * own conversion. Tests that need LibreOffice or pdftoppm skip when the programs are not found,
 * one after checking the refusal message.
 */
#include "qftest.h"
#include "testfiles.h"

#include "core/docengine/idocumentbackend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using QfTest::writeFile;

namespace {

// Status stays -1 when the program did not end normally, so a crash never passes for exit code 0
// or 1.
struct TRun {
    int Status = -1;
    QString Out;
    QString Err;
};

// Waits up to a minute, then reads both streams whole and decodes them as UTF-8; the environment
// defaults to this process's, and pdfWithoutLibreOffice passes one whose PATH holds no programs.
TRun cli(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QF_CLI_PATH), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The main text as the backend reads it; the assertions show paragraphs ending in "\r".
QString storyOf(const QString &path)
{
    return OpenDocumentBackend(path)->Text();
}

// Rgb holds Width × Height × 3 bytes, one byte per channel, row after row.
struct TImage {
    int Width = 0;
    int Height = 0;
    QByteArray Rgb;
};

// The pages of a PDF rendered by pdftoppm at 50 dpi (binary PPM, one file per page).
QList<TImage> renderPages(const QString &pdf, const QString &folder)
{
    QDir().mkpath(folder);
    // pdftoppm writes one file per page named from the "page" prefix; the listing below takes them
    // sorted by name.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), pdf,
                                                   QDir(folder).filePath(QStringLiteral("page"))});
    QList<TImage> pages;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("page*.ppm")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // "P6 W H 255" separated by whitespace, then one byte per channel.
        QList<QByteArray> fields;
        qsizetype pos = 0;
        // Reads the four header fields: the magic word, width, height and maximum value, skipping
        // the whitespace between them.
        while (fields.size() < 4 && pos < bytes.size()) {
            while (pos < bytes.size() && QChar(bytes[pos]).isSpace())
                ++pos;
            const qsizetype start = pos;
            while (pos < bytes.size() && !QChar(bytes[pos]).isSpace())
                ++pos;
            fields << bytes.mid(start, pos - start);
        }
        // Pixel data starts one byte past the maximum value, after the single whitespace that ends
        // the header; for "P6\n100 50\n255\n" that is 15000 bytes.
        TImage page{fields.value(1).toInt(), fields.value(2).toInt(), bytes.mid(pos + 1)};
        // A page is kept only if it is P6 and its data size is exact, 100 × 50 × 3 = 15000 for the
        // example; other files are dropped and show up as a page count mismatch.
        if (fields.value(0) == "P6" && page.Rgb.size() == qsizetype(page.Width) * page.Height * 3)
            pages << page;
    }
    return pages;
}

// The share of pixels whose colour differs noticeably between two renderings.
double differingShare(const TImage &a, const TImage &b)
{
    // Pages of different size count as wholly different, share 1.
    if (a.Width != b.Width || a.Height != b.Height)
        return 1;
    qsizetype differing = 0;
    // For each pixel the largest channel difference decides; above 24 of 255 it counts, so
    // (200,100,50) against (210,130,50) gives 30 and differs.
    for (qsizetype i = 0; i < a.Rgb.size(); i += 3) {
        int delta = 0;
        for (int c = 0; c < 3; ++c)
            delta = qMax(delta, qAbs(int(uchar(a.Rgb[i + c])) - int(uchar(b.Rgb[i + c]))));
        if (delta > 24)
            ++differing;
    }
    // Differing pixels over all pixels of a, the same count as b's since the sizes match.
    return double(differing) / double(a.Width * a.Height);
}

} // namespace

class QuillformCliTest : public QObject {
    Q_OBJECT
private slots:
    void version();
    void scanPrintsTags();
    void scanWithOtherBrackets();
    void buildFillsByName();
    void buildPerOccurrence();
    void buildFromValuesFile();
    void rtfCopyAndRtfOutput();
    void existingOutputNeedsForce_data();
    void existingOutputNeedsForce();
    void spacedNamesAndHonestSummary();
    void buildWritesFormatting_data();
    void buildWritesFormatting();
    void formatsPerOccurrenceAndOnTop();
    void refusesBadValuesFiles_data();
    void refusesBadValuesFiles();
    void rtfTemplateIntoDocx();
    void reportsErrors_data();
    void reportsErrors();
    void scanCsvHeader();
    void batchFromCsv();
    void allStoriesFlag();
    void batchErrors_data();
    void batchErrors();
    void shardsTogetherMakeOneBatch();
    void jobsGiveTheOneJobResult_data();
    void jobsGiveTheOneJobResult();
    void pdfMatchesLibreOffice();
    void pdfWithoutLibreOffice();

private:
    // Temporary directory shared by every slot and data row; slots use distinct file names in it
    // or pass --force where a name is reused.
    QTemporaryDir FDir;
};

void QuillformCliTest::version()
{
    // The expected text is built at compile time from QF_PROJECT_VERSION with ".0" appended.
    const TRun run = cli({QStringLiteral("--version")});
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out.trimmed(), QStringLiteral("Quillform " QF_PROJECT_VERSION ".0"));
    QVERIFY(cli({QStringLiteral("--help")}).Out.contains(QStringLiteral("build TEMPLATE -o OUTPUT")));
}

void QuillformCliTest::scanPrintsTags()
{
    const QString path = QfTest::fixturePath(QStringLiteral("cli-libreoffice.docx"));
    // scan prints one JSON object with the template path and its tags in document order, each with
    // name, text, occurrence, font and highlight.
    const TRun run = cli({QStringLiteral("scan"), path});
    QCOMPARE(run.Status, 0);
    const QJsonObject root = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    QCOMPARE(root.value(QStringLiteral("template")).toString(), path);
    const QJsonArray tags = root.value(QStringLiteral("tags")).toArray();
    QStringList names;
    for (const QJsonValue &tag : tags)
        names << tag.toObject().value(QStringLiteral("name")).toString();
    // "city" and "City" come out as two tags: scan keeps each name's exact case.
    QCOMPARE(names, (QStringList{"Customer", "Company", "city", "City", "Name", "Small", "Marked"}));

    const QJsonObject customer = tags[0].toObject();
    QCOMPARE(customer.value(QStringLiteral("text")).toString(), QStringLiteral("{{Customer}}"));
    QCOMPARE(customer.value(QStringLiteral("occurrence")).toInt(), 1);
    const QJsonObject font = customer.value(QStringLiteral("font")).toObject();
    QCOMPARE(font.value(QStringLiteral("name")).toString(), QStringLiteral("Liberation Serif"));
    QCOMPARE(font.value(QStringLiteral("color")).toInteger(), 0x0000C0); // #C00000 as 0x00BBGGRR
    QCOMPARE(customer.value(QStringLiteral("highlight")).toInteger(), 0xFFFFFF);
    // A tag whose second half is bold reads as bold (mixed counts as set).
    QVERIFY(tags[4].toObject().value(QStringLiteral("font")).toObject().value(QStringLiteral("bold")).toBool());
    // Size is reported in points, half points kept: 10.5, not rounded.
    QCOMPARE(tags[5].toObject().value(QStringLiteral("font")).toObject().value(QStringLiteral("size")).toDouble(), 10.5);
}

void QuillformCliTest::scanWithOtherBrackets()
{
    // With single-character brackets, the template's {{Name}} is matched from its first left
    // bracket to the first right one.
    const TRun run = cli({QStringLiteral("scan"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                          QStringLiteral("--left"), QStringLiteral("{"), QStringLiteral("--right"),
                          QStringLiteral("}")});
    QCOMPARE(run.Status, 0);
    const QJsonArray tags = QJsonDocument::fromJson(run.Out.toUtf8()).object().value(QStringLiteral("tags")).toArray();
    QVERIFY(!tags.isEmpty());
    // So the tag text is "{{Name}" and the name "{Name": the second left bracket and the last
    // right bracket are not treated as brackets of their own.
    QCOMPARE(tags[0].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("{{Name}"));
    QCOMPARE(tags[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("{Name"));
}

void QuillformCliTest::buildFillsByName()
{
    const QString template_ = QfTest::fixturePath(QStringLiteral("cli-libreoffice.docx"));
    // Template bytes are kept to prove at the end that building never writes to the template.
    const QByteArray before = [&] { QFile f(template_); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // Each pass gives the two city keys either before or after the rest, so the result may not
    // depend on their order.
    for (const bool cityFirst : {true, false}) {
        const QString out = FDir.filePath(QStringLiteral("built-%1.docx").arg(cityFirst));
        // CUSTOMER and name differ from the template's tags only in case, so they match by folded
        // name; "&" and "<Sons>" must come out as written text.
        const QStringList rest{template_, QStringLiteral("-o"), out, QStringLiteral("--set"),
                               QStringLiteral("CUSTOMER=ACME & <Sons>"), QStringLiteral("--set"),
                               QStringLiteral("name=Ann")};
        const QStringList cities{QStringLiteral("--set"), QStringLiteral("city=a"), QStringLiteral("--set"),
                                 QStringLiteral("City=B")};
        // An exact key wins over folded ones, whichever comes first.
        const TRun run = cli(QStringList{QStringLiteral("build")} + (cityFirst ? cities + rest : rest + cities));
        QVERIFY2(run.Status == 0, qPrintable(run.Err));
        const QString story = storyOf(out);
        // "from ." shows that {{Company}}, given no value, is removed along with its brackets.
        QVERIFY2(story.startsWith(QStringLiteral("Offer for ACME & <Sons> from .\r")), qPrintable(story));
        // "a and B": city=a fills {{city}} and City=B fills {{City}}, each by its exact key, even
        // where the folded key would also match.
        QVERIFY2(story.contains(QStringLiteral("Contact: a and B, Ann\r")), qPrintable(story));
        QVERIFY(!story.contains(QStringLiteral("{{")));
    }
    QFile f(template_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void QuillformCliTest::buildPerOccurrence()
{
    const QString out = FDir.filePath(QStringLiteral("occurrences.docx"));
    // With --no-merge each occurrence is a tag of its own; a plain name still fills every
    // occurrence, so "Ann" appears twice.
    const TRun run = cli({QStringLiteral("build"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                          QStringLiteral("--no-merge"), QStringLiteral("-o"), out, QStringLiteral("--set"),
                          QStringLiteral("Name=Ann")});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    QCOMPARE(storyOf(out).count(QStringLiteral("Ann")), 2);
}

void QuillformCliTest::buildFromValuesFile()
{
    const QString values = FDir.filePath(QStringLiteral("values.json"));
    QFile file(values);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file gives a number for Order and a CR LF pair inside Total.
    file.write(R"({"Name": "Zoë", "Order": 42, "Total": "1\r\n2"})");
    file.close();
    const QString out = FDir.filePath(QStringLiteral("values.docx"));
    const TRun run = cli({QStringLiteral("build"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                          QStringLiteral("-o"), out, QStringLiteral("--values"), values, QStringLiteral("--set"),
                          QStringLiteral("Order=43")});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    const QString story = storyOf(out);
    QVERIFY2(story.contains(QStringLiteral("Dear Zoë,")), qPrintable(story));
    QVERIFY2(story.contains(QStringLiteral("order 43 ships")), qPrintable(story));
    // The CR LF pair becomes one paragraph break, "1\r2", not two.
    QVERIFY2(story.contains(QStringLiteral("1\r2")), qPrintable(story));
}

void QuillformCliTest::rtfCopyAndRtfOutput()
{
    const QString copy = FDir.filePath(QStringLiteral("copy.rtf"));
    // The rtf command copies the template into RTF unfilled, so {{Name}} is still there.
    TRun run = cli({QStringLiteral("rtf"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                    QStringLiteral("-o"), copy});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    QVERIFY(storyOf(copy).startsWith(QStringLiteral("Dear {{Name}},\r")));

    // A .docx template built into RTF, and an RTF template built into RTF.
    const QString built = FDir.filePath(QStringLiteral("built.rtf"));
    run = cli({QStringLiteral("build"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), QStringLiteral("-o"),
               built, QStringLiteral("--set"), QStringLiteral("Name=Ann")});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    QVERIFY(storyOf(built).startsWith(QStringLiteral("Dear Ann,\r")));
    const QString again = FDir.filePath(QStringLiteral("again.rtf"));
    run = cli({QStringLiteral("build"), copy, QStringLiteral("-o"), again, QStringLiteral("--set"),
               QStringLiteral("Name=Bo")});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    QVERIFY(storyOf(again).startsWith(QStringLiteral("Dear Bo,\r")));

    // The rtf command only writes RTF: a .docx output is refused with status 1 and nothing
    // written.
    run = cli({QStringLiteral("rtf"), copy, QStringLiteral("-o"), FDir.filePath(QStringLiteral("x.docx"))});
    QCOMPARE(run.Status, 1);
    QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral("x.docx"))));
}

void QuillformCliTest::existingOutputNeedsForce_data()
{
    // Rows give the command, the output name and the spelling of the force flag, long or short.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("force");
    QTest::newRow("build, --force") << "build" << "kept.docx" << "--force";
    QTest::newRow("build into rtf, -f") << "build" << "kept.rtf" << "-f";
    QTest::newRow("rtf copy, --force") << "rtf" << "kept.rtf" << "--force";
    QTest::newRow("rtf copy, -f") << "rtf" << "kept.rtf" << "-f";
}

// -o names a path, and a slip there must not cost the user another file:
// an existing output is refused untouched until --force says to replace it.
void QuillformCliTest::existingOutputNeedsForce()
{
    QFETCH(QString, command);
    QFETCH(QString, output);
    QFETCH(QString, force);
    // One folder per data row so the listing below sees only this row's file.
    const QString folder = FDir.filePath(QStringLiteral("existing-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString out = QDir(folder).filePath(output);
    const QByteArray kept = "another template the user keeps";
    writeFile(out, kept);
    const QStringList args{command, QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), QStringLiteral("-o"), out};

    TRun run = cli(args);
    QCOMPARE(run.Status, 1);
    // The whole message is compared, the trailing newline included, and standard output must stay
    // empty.
    QCOMPARE(run.Err, QStringLiteral("quillform-cli: %1 already exists; add --force to replace it\n").arg(out));
    QVERIFY(run.Out.isEmpty());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kept);
    file.close();
    // Hidden entries are listed too: no temporary or backup file may be left beside the kept one.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{output});

    // The same arguments with the force flag replace the file with a built document.
    run = cli(args + QStringList{force});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    QVERIFY(storyOf(out).startsWith(QStringLiteral("Dear ")));

    // A link that leads nowhere is a name the user chose for something else.
    const QString link = QDir(folder).filePath(QStringLiteral("dangling.") + QFileInfo(output).suffix());
    // The link points at "nowhere", which does not exist, so the output name leads nowhere.
    QVERIFY(QFile::link(QDir(folder).filePath(QStringLiteral("nowhere")), link));
    run = cli({command, QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), QStringLiteral("-o"), link});
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.contains(link + QStringLiteral(" already exists")), qPrintable(run.Err));
    // Refusing is not enough: nothing may be created at the link's target either.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("nowhere"))));
}

void QuillformCliTest::spacedNamesAndHonestSummary()
{
    // Jinja-style spacing inside the brackets; the name keeps its spaces.
    const QString template_ = FDir.filePath(QStringLiteral("spaced.rtf"));
    // In RTF, \{ and \} are literal braces; the three tags are " name ", " City" and "Other".
    writeFile(template_, "{\\rtf1 Dear \\{\\{ name \\}\\}, \\{\\{ City\\}\\} \\{\\{Other\\}\\}\\par}");
    TRun run = cli({QStringLiteral("scan"), template_});
    const QJsonArray tags = QJsonDocument::fromJson(run.Out.toUtf8()).object().value(QStringLiteral("tags")).toArray();
    QCOMPARE(tags[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral(" name "));

    const QString out = FDir.filePath(QStringLiteral("spaced-out.rtf"));
    run = cli({QStringLiteral("build"), template_, QStringLiteral("-o"), out, QStringLiteral("--set"),
               QStringLiteral("name=Ann"), QStringLiteral("--set"), QStringLiteral("city=Oslo")});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    // " name " is filled by name=Ann and " City" by city=Oslo, matched past the spaces and case;
    // Other has no value and is removed, leaving "Oslo " before the paragraph mark.
    QCOMPARE(storyOf(out), QStringLiteral("Dear Ann, Oslo \r"));
    // The summary counts two filled tags and one removed, the same split the story shows.
    QVERIFY2(run.Out.contains(QStringLiteral("(2 tags filled, 1 removed for want of a value)")), qPrintable(run.Out));
}

void QuillformCliTest::buildWritesFormatting_data()
{
    // An entry for {{Name}}, then what the value must read as; -1, "" and 0
    // mean "as the template has it".
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QList<int>>("flags"); // bold, italic, underline, strike, highlight index
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("size");
    QTest::addColumn<qint64>("color");
    // All five flags at -1: the value keeps the template's bold, italic, underline, strike and
    // highlight.
    const QList<int> same{-1, -1, -1, -1, -1};
    QTest::newRow("a string") << QByteArray(R"("Ann")") << same << "" << 0.0 << qint64(-1);
    QTest::newRow("value alone") << QByteArray(R"({"value": "Ann"})") << same << "" << 0.0 << qint64(-1);
    QTest::newRow("bold") << QByteArray(R"({"value": "Ann", "bold": true})") << QList<int>{1, -1, -1, -1, -1}
                          << "" << 0.0 << qint64(-1);
    QTest::newRow("italic") << QByteArray(R"({"value": "Ann", "italic": true})")
                            << QList<int>{-1, 1, -1, -1, -1} << "" << 0.0 << qint64(-1);
    QTest::newRow("underline") << QByteArray(R"({"value": "Ann", "underline": true})")
                               << QList<int>{-1, -1, 1, -1, -1} << "" << 0.0 << qint64(-1);
    QTest::newRow("strike") << QByteArray(R"({"value": "Ann", "strike": true})")
                            << QList<int>{-1, -1, -1, 1, -1} << "" << 0.0 << qint64(-1);
    QTest::newRow("font") << QByteArray(R"({"value": "Ann", "font": "Georgia"})") << same << "Georgia" << 0.0
                          << qint64(-1);
    // 10.5 shows sizes in half points are kept.
    QTest::newRow("size in halves") << QByteArray(R"({"value": "Ann", "size": 10.5})") << same << "" << 10.5
                                    << qint64(-1);
    // Colours compare as 0x00BBGGRR, so "#C00000" reads back as 0x0000C0.
    QTest::newRow("colour") << QByteArray(R"({"value": "Ann", "color": "#C00000"})") << same << "" << 0.0
                            << qint64(0x0000C0);
    // "auto" sets the value WordConst::wdColorAutomatic rather than any RGB value.
    QTest::newRow("automatic colour") << QByteArray(R"({"value": "Ann", "color": "auto"})") << same << ""
                                      << 0.0 << qint64(WordConst::wdColorAutomatic);
    QTest::newRow("highlight") << QByteArray(R"({"value": "Ann", "highlight": "darkYellow"})")
                               << QList<int>{-1, -1, -1, -1, 14} << "" << 0.0 << qint64(-1);
    QTest::newRow("everything, off")
        << QByteArray(R"({"value": "Ann", "font": "Courier New", "size": 9, "bold": false, "italic": false,
                         "underline": false, "strike": false, "color": "#00FF00", "highlight": null})")
        << QList<int>{0, 0, 0, 0, 0} << "Courier New" << 9.0 << qint64(0x00FF00);
    QTest::newRow("everything, on")
        << QByteArray(R"({"value": "Ann", "font": "Georgia", "size": 20, "bold": true, "italic": true,
                         "underline": true, "strike": true, "color": "#0000FF", "highlight": "yellow"})")
        << QList<int>{1, 1, 1, 1, 7} << "Georgia" << 20.0 << qint64(0xFF0000);
}

void QuillformCliTest::buildWritesFormatting()
{
    QFETCH(QByteArray, entry);
    QFETCH(QList<int>, flags);
    QFETCH(QString, font);
    QFETCH(double, size);
    QFETCH(qint64, color);
    const QString template_ = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
    const QString values = FDir.filePath(QStringLiteral("format.json"));
    writeFile(values, R"({"Name": )" + entry + "}");
    // Returns the character format of the first "Ann", or a default TCharFormat when the text has
    // none.
    const auto formatOfAnn = [](const QString &path) {
        const auto doc = OpenDocumentBackend(path);
        const int at = int(doc->Text().indexOf(QStringLiteral("Ann")));
        return at < 0 ? TCharFormat() : doc->Format(at, at + 3);
    };
    // The same values file is built into both formats, so docx and RTF writers are held to the
    // same result.
    for (const QString &extension : {QStringLiteral("docx"), QStringLiteral("rtf")}) {
        const QString plain = FDir.filePath(QStringLiteral("plain.") + extension);
        const QString out = FDir.filePath(QStringLiteral("formatted.") + extension);
        // Every row writes the same two files.
        QCOMPARE(cli({QStringLiteral("build"), template_, QStringLiteral("-o"), plain, QStringLiteral("--set"),
                      QStringLiteral("Name=Ann"), QStringLiteral("--force")}).Status, 0);
        const TRun run = cli({QStringLiteral("build"), template_, QStringLiteral("-o"), out,
                              QStringLiteral("--values"), values, QStringLiteral("--force")});
        QVERIFY2(run.Status == 0, qPrintable(run.Err));
        // base is the template's own formatting at "Ann", taken from a plain build, so -1, "" and
        // 0 in a row can be resolved to it.
        const TCharFormat base = formatOfAnn(plain), f = formatOfAnn(out);
        // For example, the "bold" row expects {1, base.Italic, base.Underline, base.StrikeThrough,
        // base.HighlightColorIndex}.
        const QList<int> expected{flags[0] < 0 ? base.Bold : flags[0], flags[1] < 0 ? base.Italic : flags[1],
                                  flags[2] < 0 ? base.Underline : flags[2], flags[3] < 0 ? base.StrikeThrough : flags[3],
                                  flags[4] < 0 ? base.HighlightColorIndex : flags[4]};
        QCOMPARE((QList<int>{f.Bold, f.Italic, f.Underline, f.StrikeThrough, f.HighlightColorIndex}), expected);
        QCOMPARE(f.Name, font.isEmpty() ? base.Name : font);
        QCOMPARE(f.Size, size == 0 ? base.Size : size);
        QCOMPARE(qint64(f.Color), color < 0 ? qint64(base.Color) : color);
    }
}

void QuillformCliTest::formatsPerOccurrenceAndOnTop()
{
    // Two occurrences of {{Name}}: the second gets its own value and colour,
    // and a formats file makes both italic.
    const QString template_ = FDir.filePath(QStringLiteral("twice.rtf"));
    writeFile(template_, "{\\rtf1 \\{\\{Name\\}\\} and \\{\\{Name\\}\\}\\par}");
    const QString values = FDir.filePath(QStringLiteral("twice.json")), formats = FDir.filePath(QStringLiteral("italic.json"));
    // "name#2" names the second occurrence, its case folded like any key; the first keeps the
    // plain value "Ann".
    writeFile(values, R"({"Name": "Ann", "name#2": {"value": "Bo", "color": "#FF0000"}})");
    // A formats file gives only formatting; "NAME" matches {{Name}} by folded case and applies to
    // both occurrences.
    writeFile(formats, R"({"NAME": {"italic": true}})");
    const QString out = FDir.filePath(QStringLiteral("twice-out.rtf"));
    TRun run = cli({QStringLiteral("build"), template_, QStringLiteral("-o"), out, QStringLiteral("--no-merge"),
                    QStringLiteral("--values"), values, QStringLiteral("--formats"), formats});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    const auto doc = OpenDocumentBackend(out);
    QCOMPARE(doc->Text(), QStringLiteral("Ann and Bo\r"));
    // In "Ann and Bo\r", Ann spans 0 to 3 and Bo 8 to 10.
    QCOMPARE(doc->Format(0, 3).Italic, 1);
    QCOMPARE(doc->Format(8, 10).Italic, 1);
    // 0x0000FF is "#FF0000" in 0x00BBGGRR order; the first occurrence must not have it.
    QCOMPARE(doc->Format(8, 10).Color, quint32(0x0000FF));
    QVERIFY(doc->Format(0, 3).Color != quint32(0x0000FF));

    // Merged, the occurrence key counts for nothing.
    run = cli({QStringLiteral("build"), template_, QStringLiteral("-o"), out, QStringLiteral("--values"), values,
               QStringLiteral("-f")});
    // -f because the output exists from the run above; without --no-merge name#2 is ignored and
    // both read "Ann".
    QCOMPARE(OpenDocumentBackend(out)->Text(), QStringLiteral("Ann and Ann\r"));

    // A batch applies the formats to every row.
    const QString csv = FDir.filePath(QStringLiteral("names.csv"));
    writeFile(csv, "Name\nCy\n");
    const QString folder = FDir.filePath(QStringLiteral("formatted-batch"));
    run = cli({QStringLiteral("batch"), template_, QStringLiteral("--csv"), csv, QStringLiteral("-o"), folder,
               QStringLiteral("--formats"), formats});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    // Default batch names are the template's base name, a dash and the row number.
    const auto row = OpenDocumentBackend(folder + QStringLiteral("/twice-1.rtf"));
    QCOMPARE(row->Text(), QStringLiteral("Cy and Cy\r"));
    // In "Cy and Cy\r" the second Cy spans 7 to 9, so the formats reached the second occurrence
    // too.
    QCOMPARE(row->Format(7, 9).Italic, 1);
}

void QuillformCliTest::refusesBadValuesFiles_data()
{
    // Each row gives the option the file is passed with, its JSON and a part of the expected
    // message.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    const QString v = QStringLiteral("--values"), f = QStringLiteral("--formats");
    QTest::newRow("unknown key") << v << QByteArray(R"({"Name": {"value": "A", "colour": "#000000"}})")
                                 << R"(tag "Name": unknown key "colour")";
    QTest::newRow("bad colour") << v << QByteArray(R"({"Name": {"color": "red"}})")
                                << R"(tag "Name": "color" must be "#RRGGBB" or "auto")";
    QTest::newRow("bad highlight") << v << QByteArray(R"({"Name": {"highlight": "pink"}})")
                                   << R"(tag "Name": "highlight" must be null or one of)";
    QTest::newRow("size out of range") << v << QByteArray(R"({"Name": {"size": 0}})")
                                       << R"(tag "Name": "size" must be a number of points)";
    QTest::newRow("font with U+0000") << f << QByteArray(R"({"Name": {"font": "Arial\u0000Black"}})")
                                      << R"(tag "Name": "font" must be a font name, without control characters such as \u0000)";
    QTest::newRow("bold as text") << v << QByteArray(R"({"Name": {"bold": "yes"}})")
                                  << R"(tag "Name": "bold" must be true or false)";
    QTest::newRow("value in a formats file") << f << QByteArray(R"({"Name": {"value": "A"}})")
                                             << R"(tag "Name": a formats file gives no "value")";
    QTest::newRow("string in a formats file") << f << QByteArray(R"({"Name": "A"})")
                                              << R"(tag "Name": a formats file gives formatting objects)";
    QTest::newRow("not an object") << v << QByteArray(R"(["Name"])") << "expected a JSON object";
    // A JSON reader keeps the last of a repeated key without a word.
    QTest::newRow("tag twice") << v << QByteArray(R"({"Name": "Ann", "City": "Oslo", "Name": "Bo"})")
                               << R"(: tag "Name" is given twice)";
    QTest::newRow("format key twice") << f << QByteArray(R"({"Name": {"bold": true, "bold": false}})")
                                      << R"(tag "Name": "bold" is given twice)";
}

void QuillformCliTest::refusesBadValuesFiles()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    const QString file = FDir.filePath(QStringLiteral("bad.json"));
    writeFile(file, json);
    const QString out = FDir.filePath(QStringLiteral("never.docx"));
    const TRun run = cli({QStringLiteral("build"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                          QStringLiteral("-o"), out, option, file});
    QCOMPARE(run.Status, 1);
    // The message must name the file, followed by ": ", and the build must stop before writing any
    // output.
    QVERIFY2(run.Err.contains(file + QStringLiteral(": ")) && run.Err.contains(message), qPrintable(run.Err));
    QVERIFY(!QFile::exists(out));
}

void QuillformCliTest::rtfTemplateIntoDocx()
{
    const QString template_ = QfTest::fixturePath(QStringLiteral("rtf-pandoc.rtf"));
    const QString out = FDir.filePath(QStringLiteral("from-rtf.docx"));
    const QStringList args{QStringLiteral("build"), template_, QStringLiteral("-o"), out,
                           QStringLiteral("--set"), QStringLiteral("Name=Ann")};
    // Without soffice or libreoffice on PATH the refusal is checked and the test skips.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        && QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        // Refused before any work, saying what is missing.
        const TRun run = cli(args);
        QCOMPARE(run.Status, 1);
        QVERIFY2(run.Err.contains(QStringLiteral("LibreOffice")), qPrintable(run.Err));
        QSKIP("LibreOffice is not installed");
    }
    const TRun run = cli(args);
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    const auto built = OpenDocumentBackend(out);
    // The backend must read the result as a real .docx, not as RTF under that name.
    QCOMPARE(built->NativeExtension(), QStringLiteral("docx"));
    QVERIFY2(built->Text().contains(QStringLiteral("Ann")) && !built->Text().contains(QStringLiteral("{{Name}}")),
             qPrintable(built->Text()));
}

void QuillformCliTest::reportsErrors_data()
{
    // OUT in the arguments and message is replaced by a path in FDir; the rows show status 2 for
    // wrong usage and 1 for files that fail.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString good = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
    const QString text = QfTest::fixturePath(QStringLiteral("cli-not-a-document.docx"));
    QTest::newRow("missing template") << QStringList{"scan", "/nonexistent/x.docx"} << 1 << "/nonexistent/x.docx";
    QTest::newRow("text named .docx") << QStringList{"build", text, "-o", "OUT.docx"} << 1 << "cli-not-a-document.docx";
    QTest::newRow("unsupported output") << QStringList{"build", good, "-o", "OUT.txt"} << 1 << "OUT.txt";
    QTest::newRow("no output") << QStringList{"build", good} << 2 << "needs a template and -o";
    // A .docx given as the values file is not JSON, and the error names it.
    QTest::newRow("bad values file") << QStringList{"build", good, "-o", "OUT.docx", "--values", good} << 1 << "cli-pandoc.docx";
    QTest::newRow("bad --set") << QStringList{"build", good, "-o", "OUT.docx", "--set", "x"} << 2 << "NAME=VALUE";
    QTest::newRow("blank bracket") << QStringList{"scan", good, "--left", ""} << 2 << "blank";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "frobnicate";
}

void QuillformCliTest::reportsErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString out = FDir.filePath(QStringLiteral("error-output"));
    // OUT is replaced in the arguments here and in the message below.
    args.replaceInStrings(QStringLiteral("OUT"), out);
    const TRun run = cli(args);
    QCOMPARE(run.Status, status);
    QVERIFY2(run.Err.contains(message.replace(QStringLiteral("OUT"), out)), qPrintable(run.Err));
    // No file starting with error-output may be left by any failing command.
    QCOMPARE(QDir(FDir.path()).entryList(QStringList{QStringLiteral("error-output*")}, QDir::Files), QStringList());
}

void QuillformCliTest::scanCsvHeader()
{
    // Distinct names in the template's order; a name with a comma or quote is quoted.
    const QString path = FDir.filePath(QStringLiteral("names.rtf"));
    // Tags in order: "Last, First", City, Say "hi", City again and city.
    writeFile(path, R"({\rtf1 \{\{Last, First\}\} \{\{City\}\} \{\{Say "hi"\}\} \{\{City\}\} \{\{city\}\}\par})");
    const TRun run = cli({QStringLiteral("scan"), path, QStringLiteral("--csv-header")});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    // The comma and the quotes force quoting, with inner quotes doubled; City is listed once, and
    // city stays a column of its own.
    QCOMPARE(run.Out, QStringLiteral("\"Last, First\",City,\"Say \"\"hi\"\"\",city\n"));
}

void QuillformCliTest::batchFromCsv()
{
    const QString csv = FDir.filePath(QStringLiteral("rows.csv"));
    // The table opens with a UTF-8 byte order mark, uses semicolons and CR LF, has a one-cell row
    // for Bo and a quoted Zoë.
    writeFile(csv, "\xEF\xBB\xBFName;Order\r\nAnn;1\r\nBo\r\n\"Zoë\";3\r\n");
    const QString folder = FDir.filePath(QStringLiteral("batch"));
    const TRun run = cli({QStringLiteral("batch"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                          QStringLiteral("--csv"), csv, QStringLiteral("-o"), folder, QStringLiteral("--name"),
                          QStringLiteral("{Name}-{#}"), QStringLiteral("--no-merge")});
    // One failed row makes the batch exit 1, while the other rows are still built.
    QCOMPARE(run.Status, 1); // a row failed
    QVERIFY2(run.Err.contains(QStringLiteral("1 of 3 rows failed")), qPrintable(run.Err));
    const QStringList lines = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One JSON line per row, the failed row included, so a reader sees every row's outcome.
    QCOMPARE(lines.size(), 3);
    QList<QJsonObject> rows;
    for (const QString &line : lines)
        rows << QJsonDocument::fromJson(line.toUtf8()).object();
    QCOMPARE(rows[0].value(QStringLiteral("row")).toInt(), 1);
    QCOMPARE(rows[0].value(QStringLiteral("output")).toString(), folder + QStringLiteral("/Ann-1.docx"));
    QCOMPARE(rows[1].value(QStringLiteral("line")).toInt(), 3);
    QCOMPARE(rows[1].value(QStringLiteral("error")).toString(), QStringLiteral("line 3: 1 cells where the header has 2"));
    // {#} is the row number, so row 2's failure leaves a gap between Ann-1 and Zoë-3.
    QCOMPARE(rows[2].value(QStringLiteral("output")).toString(), folder + QStringLiteral("/Zoë-3.docx"));
    // Per occurrence: both of the template's {{Name}} get the row's value.
    QCOMPARE(storyOf(folder + QStringLiteral("/Zoë-3.docx")).count(QStringLiteral("Zoë")), 2);
    // Hidden entries are listed too, and the failed row left no file.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"Ann-1.docx", "Zoë-3.docx"}));
}

// --all-stories adds the header, footer, footnote and text box to scan,
// build, check and batch; without it they stay as they are.
void QuillformCliTest::allStoriesFlag()
{
    const QString template_ = QfTest::fixturePath(QStringLiteral("check-libreoffice.docx"));
    const QString flag = QStringLiteral("--all-stories");
    // Collects the tag names from scan's JSON in the order printed.
    const auto names = [](const TRun &run) {
        QStringList found;
        for (const QJsonValue tag : QJsonDocument::fromJson(run.Out.toUtf8()).object().value(QStringLiteral("tags")).toArray())
            found << tag.toObject().value(QStringLiteral("name")).toString();
        return found;
    };
    const TRun mainOnly = cli({QStringLiteral("scan"), template_});
    QCOMPARE(names(mainOnly), (QStringList{"Name", "After", "name"}));
    const TRun all = cli({QStringLiteral("scan"), template_, flag});
    QCOMPARE(names(all), (QStringList{"Name", "After", "name", "HeadTag", "FootTag", "NoteTag", "BoxTag"}));

    const QString out = FDir.filePath(QStringLiteral("stories.docx"));
    const TRun build = cli({QStringLiteral("build"), template_, QStringLiteral("-o"), out, flag, QStringLiteral("--set"),
                            QStringLiteral("HeadTag=Top"), QStringLiteral("--set"), QStringLiteral("NoteTag=Noted")});
    QVERIFY2(build.Status == 0, qPrintable(build.Err));
    // TStories::All makes the backend read every story, so the header and footnote values can be
    // seen.
    const QString story = OpenDocumentBackend(out, TStories::All)->Text();
    QVERIFY2(story.contains(QStringLiteral("Header Top")) && story.contains(QStringLiteral("Note Noted"))
                 && !story.contains(QStringLiteral("{{")),
             qPrintable(story));

    // Collects the "kind" of each finding that check prints.
    const auto kinds = [](const TRun &run) {
        QStringList found;
        for (const QJsonValue f : QJsonDocument::fromJson(run.Out.toUtf8()).object().value(QStringLiteral("findings")).toArray())
            found << f.toObject().value(QStringLiteral("kind")).toString();
        return found;
    };
    // Without the flag, five tags lie outside the main text and each is reported.
    QCOMPARE(kinds(cli({QStringLiteral("check"), template_})).count(QStringLiteral("outside-main-text")), 5);
    // Only the comment is left outside.
    QCOMPARE(kinds(cli({QStringLiteral("check"), template_, flag})),
             (QStringList{"case-clash", "outside-main-text"}));

    const QString csv = FDir.filePath(QStringLiteral("stories.csv"));
    // The table fills only HeadTag and BoxTag; other tags have no column here.
    writeFile(csv, "HeadTag,BoxTag\nTop,Boxed\n");
    const QString folder = FDir.filePath(QStringLiteral("stories"));
    const TRun batch = cli({QStringLiteral("batch"), template_, QStringLiteral("--csv"), csv, QStringLiteral("-o"),
                            folder, flag});
    // Standard output joins the error in the message, since a failed row is reported on it.
    QVERIFY2(batch.Status == 0, qPrintable(batch.Err + batch.Out));
    const QString built = OpenDocumentBackend(folder + QStringLiteral("/check-libreoffice-1.docx"), TStories::All)->Text();
    QVERIFY2(built.contains(QStringLiteral("Header Top")) && built.contains(QStringLiteral("Box Boxed")), qPrintable(built));
}

void QuillformCliTest::batchErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString good = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
    // Rows use CSV, GOOD and OUT as placeholders filled in below; wrong.csv's header names no tag
    // of the template, while good.csv has Name.
    QTest::newRow("no folder") << QStringList{"batch", good, "--csv", "CSV"} << 2 << "batch needs a template, --csv FILE and -o FOLDER";
    QTest::newRow("bad format") << QStringList{"batch", good, "--csv", "CSV", "-o", "OUT", "--format", "txt"} << 2 << "--format takes docx, rtf, pdf or odt";
    QTest::newRow("header names no tag") << QStringList{"batch", good, "--csv", "CSV", "-o", "OUT"} << 1 << "line 1: no column of the header names a tag";
    QTest::newRow("missing table") << QStringList{"batch", good, "--csv", "/nonexistent.csv", "-o", "OUT"} << 1 << "/nonexistent.csv";
    QTest::newRow("pattern names no column") << QStringList{"batch", good, "--csv", "GOOD", "-o", "OUT", "--name", "{Nope}"} << 1 << "there is no column \"Nope\"";
}

void QuillformCliTest::batchErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Both tables are written before each row so every placeholder points at a real file.
    const QString csv = FDir.filePath(QStringLiteral("wrong.csv"));
    writeFile(csv, "Nope,Other\n1,2\n");
    const QString goodCsv = FDir.filePath(QStringLiteral("good.csv"));
    writeFile(goodCsv, "Name\nAnn\n");
    args.replaceInStrings(QStringLiteral("GOOD"), goodCsv);
    const QString out = FDir.filePath(QStringLiteral("batch-error-output"));
    args.replaceInStrings(QStringLiteral("CSV"), csv);
    args.replaceInStrings(QStringLiteral("OUT"), out);
    const TRun run = cli(args);
    QCOMPARE(run.Status, status);
    QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
    // A refused batch prints no row lines, and its folder is either never made or left empty.
    QVERIFY(run.Out.isEmpty());
    QVERIFY(!QFileInfo::exists(out) || QDir(out).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void QuillformCliTest::shardsTogetherMakeOneBatch()
{
    const QString template_ = FDir.filePath(QStringLiteral("shard.rtf"));
    writeFile(template_, "{\\rtf1 Dear \\{\\{Name\\}\\}\\par}");
    const QString csv = FDir.filePath(QStringLiteral("shard.csv"));
    // Seven rows, one more than three shards of two, so the shards cannot all be equal.
    writeFile(csv, "Name\nA\nB\nC\nD\nE\nF\nG\n");
    const auto batch = [&](const QString &folder, const QStringList &extra) {
        const TRun run = cli(QStringList{QStringLiteral("batch"), template_, QStringLiteral("--csv"), csv,
                                         QStringLiteral("-o"), folder} + extra);
        QVERIFY2(run.Status == 0, qPrintable(run.Err));
    };
    const QString whole = FDir.filePath(QStringLiteral("one-job")), split = FDir.filePath(QStringLiteral("sharded"));
    batch(whole, {});
    // Shards K/N count from 0, and all three write into the same folder.
    for (const char *shard : {"0/3", "1/3", "2/3"})
        batch(split, {QStringLiteral("--shard"), QString::fromLatin1(shard)});
    const QStringList names = QDir(whole).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 7);
    // Together the shards must give the same file names and documents as one run over all rows.
    QCOMPARE(QDir(split).entryList(QDir::Files, QDir::Name), names);
    for (const QString &name : names)
        QCOMPARE(storyOf(split + QLatin1Char('/') + name), storyOf(whole + QLatin1Char('/') + name));

    // Each is refused with status 2: "3/3" and "-1/2" are out of range, "1" lacks N, "a/b" is no
    // number and "0/0" has no shards.
    for (const char *bad : {"3/3", "-1/2", "1", "a/b", "0/0"}) {
        const TRun run = cli({QStringLiteral("batch"), template_, QStringLiteral("--csv"), csv, QStringLiteral("-o"),
                              split, QStringLiteral("--shard"), QString::fromLatin1(bad)});
        QCOMPARE(run.Status, 2);
        QVERIFY2(run.Err.contains(QStringLiteral("--shard takes K/N")), qPrintable(run.Err));
    }
}

void QuillformCliTest::jobsGiveTheOneJobResult_data()
{
    QTest::addColumn<QString>("template_");
    QTest::newRow("docx") << QfTest::fixturePath(QStringLiteral("cli-libreoffice.docx"));
    QTest::newRow("rtf") << QfTest::fixturePath(QStringLiteral("rtf-pandoc.rtf"));
}

// Rows built on several workers come out under the same names, in the same
// order of lines, with the same documents as one job; names that clash
// among rows number as one job numbers them.
void QuillformCliTest::jobsGiveTheOneJobResult()
{
    QFETCH(QString, template_);
    const QString csv = FDir.filePath(QStringLiteral("jobs.csv"));
    QByteArray table = "Customer,Company,Name,City\n";
    for (int i = 1; i <= 24; ++i)
        table += QStringLiteral("C%1,Co %2,N%1,%3\n").arg(i).arg(i % 4).arg(i % 3 ? "Rome" : "Oslo").toUtf8();
    writeFile(csv, table);
    QStringList lines[2];
    QString folders[2];
    // Run 0 uses one job and run 1 three; both name files by {Company}.
    for (int run = 0; run < 2; ++run) {
        folders[run] = FDir.filePath(QStringLiteral("jobs-%1-%2").arg(QTest::currentDataTag()).arg(run));
        const TRun result = cli({QStringLiteral("batch"), template_, QStringLiteral("--csv"), csv,
                                 QStringLiteral("-o"), folders[run], QStringLiteral("--name"),
                                 QStringLiteral("{Company}"), QStringLiteral("--jobs"),
                                 run == 0 ? QStringLiteral("1") : QStringLiteral("3")});
        QVERIFY2(result.Status == 0, qPrintable(result.Err));
        // The folder path is replaced with OUT so the two runs' lines can be compared.
        lines[run] = QString(result.Out).replace(folders[run], QStringLiteral("OUT")).split(QLatin1Char('\n'));
    }
    QCOMPARE(lines[1], lines[0]);
    QVERIFY2(lines[0].contains(QStringLiteral("{\"row\": 24, \"line\": 25, \"output\": \"OUT/Co 0 (6).%1\"}")
                                   .arg(QFileInfo(template_).suffix())),
             qPrintable(lines[0].join(QLatin1Char('\n'))));
    const QStringList names = QDir(folders[0]).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 24);
    QCOMPARE(QDir(folders[1]).entryList(QDir::Files, QDir::Name), names);
    for (const QString &name : names)
        QCOMPARE(storyOf(folders[1] + QLatin1Char('/') + name), storyOf(folders[0] + QLatin1Char('/') + name));

    // --jobs 0 is refused as a usage error, status 2.
    const TRun bad = cli({QStringLiteral("batch"), template_, QStringLiteral("--csv"), csv, QStringLiteral("-o"),
                          folders[0], QStringLiteral("--jobs"), QStringLiteral("0")});
    QCOMPARE(bad.Status, 2);
    QVERIFY2(bad.Err.contains(QStringLiteral("--jobs takes a number from 1 to")), qPrintable(bad.Err));
}

void QuillformCliTest::pdfMatchesLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Skips unless both soffice and pdftoppm are found on PATH.
    if (soffice.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("needs LibreOffice and pdftoppm (poppler-utils)");
    const QString sample = QStringLiteral(QF_TEST_DATA_DIR "/../../data/templates/Offer.docx");
    // Values with non-ASCII letters, a euro sign and a line break, so text shaping and line
    // handling must match LibreOffice's.
    const QStringList values{QStringLiteral("--set"), QStringLiteral("CustomerName=Zoë Åberg"), QStringLiteral("--set"),
                             QStringLiteral("GrandTotal=1 234,50 €"), QStringLiteral("--set"),
                             QStringLiteral("Item1=Two lines\nof text")};
    const QString docx = FDir.filePath(QStringLiteral("offer.docx"));
    const QString pdf = FDir.filePath(QStringLiteral("offer.pdf"));
    TRun run = cli(QStringList{QStringLiteral("build"), sample, QStringLiteral("-o"), docx} + values);
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    run = cli(QStringList{QStringLiteral("build"), sample, QStringLiteral("-o"), pdf} + values);
    QVERIFY2(run.Status == 0, qPrintable(run.Err));

    // The reference: the built .docx converted by LibreOffice itself.
    const QString reference = FDir.filePath(QStringLiteral("reference"));
    // A private profile under FDir, passed as a file URL, keeps the conversion from using any
    // profile of the user's.
    QProcess::execute(soffice, {QStringLiteral("-env:UserInstallation=")
                                    + QUrl::fromLocalFile(FDir.filePath(QStringLiteral("lo-profile"))).toString(),
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                QStringLiteral("--outdir"), reference, docx});
    const QList<TImage> ours = renderPages(pdf, FDir.filePath(QStringLiteral("ours")));
    const QList<TImage> theirs = renderPages(reference + QStringLiteral("/offer.pdf"), FDir.filePath(QStringLiteral("theirs")));
    QVERIFY(!ours.isEmpty());
    // Our PDF must have as many pages as the reference, and each page under 2% differing pixels.
    QCOMPARE(ours.size(), theirs.size());
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const double share = differingShare(ours[i], theirs[i]);
        QVERIFY2(share < 0.02, qPrintable(QStringLiteral("page %1: %2% of pixels differ").arg(i + 1).arg(share * 100)));
    }
    // The values are in it: a page without them would differ from the template's.
    const QList<TImage> blank = [&] {
        const QString unfilled = FDir.filePath(QStringLiteral("unfilled.pdf"));
        cli({QStringLiteral("build"), sample, QStringLiteral("-o"), unfilled});
        return renderPages(unfilled, FDir.filePath(QStringLiteral("unfilled")));
    }();
    QVERIFY(!blank.isEmpty());
    // Any differing pixel on page one shows the values reached the PDF.
    QVERIFY(differingShare(ours[0], blank[0]) > 0);
}

void QuillformCliTest::pdfWithoutLibreOffice()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A PATH with one folder that does not exist finds no soffice or any other program.
    env.insert(QStringLiteral("PATH"), FDir.filePath(QStringLiteral("no-programs-here")));
    const QString out = FDir.filePath(QStringLiteral("nolo.pdf"));
    const TRun run = cli({QStringLiteral("build"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                          QStringLiteral("-o"), out}, env);
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.contains(QStringLiteral("PDF output needs LibreOffice, which is not installed")), qPrintable(run.Err));
    // The refusal comes before any work: no PDF is written.
    QVERIFY(!QFileInfo::exists(out));

    const QString csv = FDir.filePath(QStringLiteral("nolo.csv"));
    writeFile(csv, "Name\nAnn\n");
    const QString folder = FDir.filePath(QStringLiteral("nolo"));
    const TRun batch = cli({QStringLiteral("batch"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                            QStringLiteral("--csv"), csv, QStringLiteral("-o"), folder, QStringLiteral("--format"),
                            QStringLiteral("odt")}, env);
    QCOMPARE(batch.Status, 1);
    QVERIFY2(batch.Err.contains(QStringLiteral("ODT output needs LibreOffice")), qPrintable(batch.Err));
    // The batch is refused before its output folder is even made.
    QVERIFY(!QFileInfo::exists(folder));
}

QF_TEST(QuillformCliTest)
#include "quillformclitest.moc"

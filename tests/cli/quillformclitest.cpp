#include "qftest.h"

#include "docengine/idocumentbackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TRun {
    int Status = -1;
    QString Out;
    QString Err;
};

TRun cli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(QF_CLI_PATH), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString storyOf(const QString &path)
{
    return OpenDocumentBackend(path)->Text();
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
    void reportsErrors_data();
    void reportsErrors();

private:
    QTemporaryDir FDir;
};

void QuillformCliTest::version()
{
    const TRun run = cli({QStringLiteral("--version")});
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out.trimmed(), QStringLiteral("Quillform " QF_PROJECT_VERSION ".0"));
    QVERIFY(cli({QStringLiteral("--help")}).Out.contains(QStringLiteral("build TEMPLATE -o OUTPUT")));
}

void QuillformCliTest::scanPrintsTags()
{
    const QString path = QfTest::fixturePath(QStringLiteral("cli-libreoffice.docx"));
    const TRun run = cli({QStringLiteral("scan"), path});
    QCOMPARE(run.Status, 0);
    const QJsonObject root = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    QCOMPARE(root.value(QStringLiteral("template")).toString(), path);
    const QJsonArray tags = root.value(QStringLiteral("tags")).toArray();
    QStringList names;
    for (const QJsonValue &tag : tags)
        names << tag.toObject().value(QStringLiteral("name")).toString();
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
    QCOMPARE(tags[5].toObject().value(QStringLiteral("font")).toObject().value(QStringLiteral("size")).toDouble(), 10.5);
}

void QuillformCliTest::scanWithOtherBrackets()
{
    const TRun run = cli({QStringLiteral("scan"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                          QStringLiteral("--left"), QStringLiteral("{"), QStringLiteral("--right"),
                          QStringLiteral("}")});
    QCOMPARE(run.Status, 0);
    const QJsonArray tags = QJsonDocument::fromJson(run.Out.toUtf8()).object().value(QStringLiteral("tags")).toArray();
    QVERIFY(!tags.isEmpty());
    QCOMPARE(tags[0].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("{{Name}"));
    QCOMPARE(tags[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("{Name"));
}

void QuillformCliTest::buildFillsByName()
{
    const QString template_ = QfTest::fixturePath(QStringLiteral("cli-libreoffice.docx"));
    const QByteArray before = [&] { QFile f(template_); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    for (const bool cityFirst : {true, false}) {
        const QString out = FDir.filePath(QStringLiteral("built-%1.docx").arg(cityFirst));
        const QStringList rest{template_, QStringLiteral("-o"), out, QStringLiteral("--set"),
                               QStringLiteral("CUSTOMER=ACME & <Sons>"), QStringLiteral("--set"),
                               QStringLiteral("name=Ann")};
        const QStringList cities{QStringLiteral("--set"), QStringLiteral("city=a"), QStringLiteral("--set"),
                                 QStringLiteral("City=B")};
        // An exact key wins over folded ones, whichever comes first.
        const TRun run = cli(QStringList{QStringLiteral("build")} + (cityFirst ? cities + rest : rest + cities));
        QVERIFY2(run.Status == 0, qPrintable(run.Err));
        const QString story = storyOf(out);
        QVERIFY2(story.startsWith(QStringLiteral("Offer for ACME & <Sons> from .\r")), qPrintable(story));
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
    QVERIFY2(story.contains(QStringLiteral("1\r2")), qPrintable(story));
}

void QuillformCliTest::rtfCopyAndRtfOutput()
{
    const QString copy = FDir.filePath(QStringLiteral("copy.rtf"));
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

    run = cli({QStringLiteral("rtf"), copy, QStringLiteral("-o"), FDir.filePath(QStringLiteral("x.docx"))});
    QCOMPARE(run.Status, 1);
    QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral("x.docx"))));
}

void QuillformCliTest::reportsErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString good = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
    const QString text = QfTest::fixturePath(QStringLiteral("cli-not-a-document.docx"));
    QTest::newRow("missing template") << QStringList{"scan", "/nonexistent/x.docx"} << 1 << "/nonexistent/x.docx";
    QTest::newRow("text named .docx") << QStringList{"build", text, "-o", "OUT.docx"} << 1 << "cli-not-a-document.docx";
    QTest::newRow("unsupported output") << QStringList{"build", good, "-o", "OUT.pdf"} << 1 << "OUT.pdf";
    QTest::newRow("no output") << QStringList{"build", good} << 2 << "needs a template and -o";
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
    args.replaceInStrings(QStringLiteral("OUT"), out);
    const TRun run = cli(args);
    QCOMPARE(run.Status, status);
    QVERIFY2(run.Err.contains(message.replace(QStringLiteral("OUT"), out)), qPrintable(run.Err));
    QCOMPARE(QDir(FDir.path()).entryList(QStringList{QStringLiteral("error-output*")}, QDir::Files), QStringList());
}

QF_TEST(QuillformCliTest)
#include "quillformclitest.moc"

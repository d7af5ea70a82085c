// A LibreOffice that hangs, played by a script in its place: its launcher
// starts the "real converter" as a child, as soffice does with soffice.bin.
#include "qftest.h"
#include "testfiles.h"

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tlibreofficeconverter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class ConverterHangTest : public QObject {
    Q_OBJECT
private slots:
    void endsTheWholeConverter();
};

void ConverterHangTest::endsTheWholeConverter()
{
    QTemporaryDir bin;
    const QString pidFile = bin.filePath(QStringLiteral("converter.pid"));
    QfTest::writeHangingSoffice(bin.path(), pidFile);

    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    // The limit for one document is the caller's, not the batch's.
    QString message;
    try {
        TLibreOfficeConverter::Convert(QfTest::fixturePath(QStringLiteral("doc-letter.doc")), QStringLiteral("docx"),
                                       [](const QString &) {}, 1500);
    } catch (const EWordError &e) {
        message = e.message();
    }
    qputenv("PATH", oldPath);
    QVERIFY2(message.contains(QStringLiteral("did not finish converting it within 1 seconds")), qPrintable(message));

    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 converter = pid.readAll().trimmed().toLongLong();
    QVERIFY(converter > 0);
    for (int i = 0; i < 50 && !QfTest::processEnded(converter); ++i)
        QThread::msleep(20);
    QVERIFY2(QfTest::processEnded(converter), "the converter's own process outlived the time limit");
}

QF_TEST(ConverterHangTest)

#include "converterhangtest.moc"

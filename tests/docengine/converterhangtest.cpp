// A LibreOffice that hangs, played by a script in its place: its launcher
// starts the "real converter" as a child, as soffice does with soffice.bin.
#include "qftest.h"

#include "docengine/idocumentbackend.h"
#include "docengine/tlibreofficeconverter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class ConverterHangTest : public QObject {
    Q_OBJECT
private slots:
    void endsTheWholeConverter();
};

namespace {

// Whether the process is gone: none of that number, or only its exit
// status left for a parent to collect.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace

void ConverterHangTest::endsTheWholeConverter()
{
    QTemporaryDir bin;
    const QString pidFile = bin.filePath(QStringLiteral("converter.pid"));
    QFile script(bin.filePath(QStringLiteral("soffice")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nsleep 600 &\necho $! > '" + QFile::encodeName(pidFile) + "'\nwait\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    const int oldLimit = TLibreOfficeConverter::SingleTimeoutMs();
    // The limit for one document is the program's setting, not the batch's.
    TLibreOfficeConverter::SetSingleTimeoutMs(1500);
    QString message;
    try {
        TLibreOfficeConverter::Convert(QfTest::fixturePath(QStringLiteral("doc-letter.doc")), QStringLiteral("docx"),
                                       [](const QString &) {});
    } catch (const EWordError &e) {
        message = e.message();
    }
    TLibreOfficeConverter::SetSingleTimeoutMs(oldLimit);
    qputenv("PATH", oldPath);
    QVERIFY2(message.contains(QStringLiteral("did not finish converting it within 1 seconds")), qPrintable(message));

    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 converter = pid.readAll().trimmed().toLongLong();
    QVERIFY(converter > 0);
    for (int i = 0; i < 50 && !ended(converter); ++i)
        QThread::msleep(20);
    QVERIFY2(ended(converter), "the converter's own process outlived the time limit");
}

QF_TEST(ConverterHangTest)

#include "converterhangtest.moc"

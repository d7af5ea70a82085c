#pragma once

// File and process helpers the tests share.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace QfTest {

// The file's bytes, or none when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Creates the entries of spec under root: a name ending in "/" is a folder,
// "name->target" a symbolic link, "name=>target" a hard link to a file under
// root, "name|" a FIFO, anything else a file holding its own name.
inline void makeEntries(const QString &root, const QStringList &spec)
{
    for (const QString &entry : spec) {
        const QString path = root + QLatin1Char('/');
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path + entry));
        } else if (const qsizetype hard = entry.indexOf(QLatin1String("=>")); hard >= 0) {
            QCOMPARE(::link(QFile::encodeName(path + entry.mid(hard + 2)).constData(),
                            QFile::encodeName(path + entry.left(hard)).constData()), 0);
        } else if (const qsizetype arrow = entry.indexOf(QLatin1String("->")); arrow >= 0) {
            QVERIFY(QFile::link(entry.mid(arrow + 2), path + entry.left(arrow)));
        } else if (entry.endsWith(QLatin1Char('|'))) {
            QCOMPARE(mkfifo(QFile::encodeName(path + entry.chopped(1)).constData(), 0600), 0);
        } else {
            QFile file(path + entry);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry.toUtf8());
        }
    }
}

// Every name in the folder, hidden ones too, sorted.
inline QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// A LibreOffice that hangs, as folder/soffice: its launcher starts the "real
// converter" as a child, as soffice does with soffice.bin, writes the
// child's process number to pidFile and waits for it.
inline void writeHangingSoffice(const QString &folder, const QString &pidFile)
{
    QFile script(QDir(folder).filePath(QStringLiteral("soffice")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nsleep 600 &\necho $! > '" + QFile::encodeName(pidFile) + "'\nwait\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// While alive, a LibreOffice that hangs (writeHangingSoffice) is the only one
// on PATH.
class THangingLibreOffice {
public:
    THangingLibreOffice() : FOldPath(qgetenv("PATH"))
    {
        writeHangingSoffice(FBin.path(), FBin.filePath(QStringLiteral("converter.pid")));
        qputenv("PATH", QFile::encodeName(FBin.path()) + ":/usr/bin:/bin");
    }
    ~THangingLibreOffice() { qputenv("PATH", FOldPath); }
    THangingLibreOffice(const THangingLibreOffice &) = delete;
    THangingLibreOffice &operator=(const THangingLibreOffice &) = delete;

private:
    QTemporaryDir FBin;
    QByteArray FOldPath;
};

// Whether the process is gone: none of that number, or only its exit
// status left for a parent to collect.
inline bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace QfTest

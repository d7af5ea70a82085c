#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace QfTest {

using Factory = std::function<QObject *()>;

// Adds a test class to the folder's executable; used through QF_TEST.
int registerTest(const char *name, Factory factory);

// Path of a file kept in tests/data.
inline QString fixturePath(const QString &name)
{
    return QStringLiteral(QF_TEST_DATA_DIR "/") + name;
}

} // namespace QfTest

#define QF_TEST(Class)                                                                         \
    static const int Class##Registration = QfTest::registerTest(                               \
        #Class, []() -> QObject * { return new Class; });

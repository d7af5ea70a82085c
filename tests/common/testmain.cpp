// Runs every test class registered in this executable:
//   test_FOLDER                    all classes
//   test_FOLDER CLASS [QTest args] one class, with Qt Test's own arguments
#include "qftest.h"

#include <QTest>

#ifdef QF_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {
// A function-local static is built on first use, so QF_TEST registrations from other files, which
// run during static initialisation in an unspecified order, always find it ready.
std::vector<std::pair<QByteArray, QfTest::Factory>> &registry()
{
    static std::vector<std::pair<QByteArray, QfTest::Factory>> tests;
    return tests;
}
} // namespace

int QfTest::registerTest(const char *name, Factory factory)
{
    registry().emplace_back(name, std::move(factory));
    // The count is returned so QF_TEST can store it in a static and thereby make the call at load
    // time.
    return int(registry().size());
}

int main(int argc, char *argv[])
{
    TestApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    QByteArray only;
    // A first argument not starting with - names the one class to run; it is removed so Qt Test
    // gets only its own options.
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) {
        only = args[1].toUtf8();
        args.removeAt(1);
    }

    int failedClasses = 0;
    bool ranAny = false;
    for (const auto &[name, factory] : registry()) {
        if (!only.isEmpty() && name != only)
            continue;
        ranAny = true;
        std::unique_ptr<QObject> test(factory());
        if (QTest::qExec(test.get(), args) != 0)
            ++failedClasses;
    }
    // Nothing matched, which also happens with an empty registry; exit code 2 keeps this apart
    // from a failing class (1).
    if (!ranAny) {
        std::fprintf(stderr, "no test class named %s\n", only.constData());
        return 2;
    }
    return failedClasses == 0 ? 0 : 1;
}

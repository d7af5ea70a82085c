#include "core/platform/allocator.h"
#include "core/platform/datalayout.h"
#include "core/platform/interruptcleanup.h"
#include "core/platform/tregistry.h"
#include "core/support/version.h"
#include "ui/app/appstyle.h"
#include "ui/app/tfrmmdimain.h"
#include "ui/support/qtdesktop.h"
#include "ui/support/qtprompter.h"
#include "ui/support/showingerrors.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Without this check Qt aborts with a platform-plugin message that does not
// tell the user what to do.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// --help and --version answer on the terminal, without a display.
std::optional<int> answerInfoOption(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "Usage: %s [TEMPLATE...]\n"
                "Fills document templates with formatted values; opens each TEMPLATE\n"
                "given in a page of its own. See quillform(1) and the user guide (F1).\n"
                "  --help     print this help and exit\n"
                "  --version  print the program's version and exit\n",
                argv[0]);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", qPrintable(AppProductName), qPrintable(AppVersion));
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    UseHugePagesForTheHeap();
    if (const std::optional<int> status = answerInfoOption(argc, argv))
        return *status;
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "Quillform needs a graphical display, and none was found (DISPLAY and "
                     "WAYLAND_DISPLAY are not set).\n"
                     "On a machine without a display, start it on a virtual one:\n"
                     "    xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }

    QApplication app(argc, argv);

    InterruptCleanup::install();
    QApplication::setApplicationName(QStringLiteral("Quillform"));
    // No display name: Qt would append it to every window's title, the
    // dialogs' included; the main window names the program itself.
    QApplication::setApplicationVersion(AppVersion);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillform")));
    app.setStyleSheet(AppStyleSheet());

    // Installed system-wide, the user's own database and catalog are copied
    // from the shipped ones before the settings point at them.
    const TDataLayout layout = TDataLayout::current();
    const QStringList setupProblems = layout.prepareUserFolder();
    // The name of the desktop entry that starts the program (run.sh installs
    // its own), so that the desktop can show the window with its entry.
    QGuiApplication::setDesktopFileName(layout.SystemWide ? QStringLiteral("io.github.quillform.Quillform")
                                                          : QStringLiteral("quillform"));

    TQtPrompter prompter;
    TQtDesktop desktop;
    // Said before the start-up's own errors, which are its consequences.
    for (const QString &problem : setupProblems)
        prompter.showError(problem);
    TfrmMDIMain window(prompter, desktop, layout);
    prompter.setParent(&window);
    window.show();

    // A template named on the command line opens in a work page.
    const QStringList args = QApplication::arguments().mid(1);
    for (const QString &path : args) {
        if (path.startsWith(QLatin1Char('-')))
            continue;
        RunShowingErrors(prompter, [&] {
            window.OpenTemplate(QFileInfo(path).absoluteFilePath());
            window.AddRecentFile(QFileInfo(path).absoluteFilePath());
        });
    }
    return app.exec();
}

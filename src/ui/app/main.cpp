#include "app/appstyle.h"
#include "app/tfrmmdimain.h"
#include "platform/datalayout.h"
#include "platform/tregistry.h"
#include "support/qtdesktop.h"
#include "support/qtprompter.h"
#include "support/version.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <memory>

namespace {

// Without this check Qt aborts with a platform-plugin message that does not
// tell the user what to do.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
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
    QApplication::setApplicationName(QStringLiteral("Quillform"));
    QApplication::setApplicationDisplayName(AppProductName);
    QApplication::setApplicationVersion(AppVersion);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillform")));
    app.setStyleSheet(AppStyleSheet());

    // Installed system-wide, the user's own database and catalog are copied
    // from the shipped ones before the settings point at them.
    const TDataLayout layout = TDataLayout::current();
    const QStringList setupProblems = layout.prepareUserFolder();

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
        try {
            window.OpenTemplate(QFileInfo(path).absoluteFilePath());
            window.AddRecentFile(QFileInfo(path).absoluteFilePath());
        } catch (const std::exception &e) {
            prompter.showError(QString::fromUtf8(e.what()));
        }
    }
    return app.exec();
}

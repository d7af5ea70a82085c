#include "app/tfrmmdimain.h"
#include "platform/tregistry.h"
#include "settings/tqfoptions.h"
#include "support/qtprompter.h"
#include "support/version.h"

#include <QApplication>
#include <QMessageBox>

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

    TQtPrompter prompter;
    std::unique_ptr<TQFOptions> options;
    try {
        options = std::make_unique<TQFOptions>(TQFOptions::openDefaultRegistry(), prompter);
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, AppProductName, QString::fromUtf8(e.what()));
        return 1;
    }
    AppOptions = options.get();

    TfrmMDIMain window(prompter);
    prompter.setParent(&window);
    window.show();
    if (const QString notice = options->Registry().recoveryNotice(); !notice.isEmpty())
        prompter.showMessage(notice);

    const int result = app.exec();
    AppOptions = nullptr;
    return result;
}

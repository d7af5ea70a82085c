/*
 * Builds a modeless help window, a text browser under a row of Back, Forward, Contents and Close
 * buttons, and shows a help file in it. Back and Forward follow the browser's own history signals.
 * ShowHelp reloads only when the file differs or nothing is loaded yet, and then brings the window
 * forward.
 */
#include "ui/support/thelpwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Quillform Help"));
    // A window of its own beside the main window, not a modal box over it.
    setWindowFlag(Qt::Window);
    setModal(false);
    resize(760, 620);

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Pages of the help open here; web addresses go to the desktop.
    Browser->setOpenExternalLinks(true);
    BackButton = new QPushButton(tr("&Back"), this);
    ForwardButton = new QPushButton(tr("&Forward"), this);
    HomeButton = new QPushButton(tr("&Contents"), this);
    auto *close = new QPushButton(tr("Close"), this);
    // Disabled until the browser reports history through backwardAvailable and forwardAvailable
    // below.
    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);
    connect(BackButton, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(HomeButton, &QPushButton::clicked, Browser, &QTextBrowser::home);
    // Close hides the window rather than deleting it, so the same window can be shown again.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QPushButton::setEnabled);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BackButton);
    buttons->addWidget(ForwardButton);
    buttons->addWidget(HomeButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    // Stretch 1 gives the browser all the height the button row leaves.
    layout->addWidget(Browser, 1);
}

void THelpWindow::ShowHelp(const QString &helpFile)
{
    // Asking again for the same file keeps the current page and its history; an empty source
    // forces a load.
    if (helpFile != FHelpFile || Browser->source().isEmpty()) {
        FHelpFile = helpFile;
        if (QFileInfo::exists(helpFile)) {
            // Pictures and linked pages are found beside the page.
            Browser->setSearchPaths({QFileInfo(helpFile).absolutePath()});
            Browser->setSource(QUrl::fromLocalFile(helpFile));
        } else {
            // Escaped so characters in the path are shown as text and not read as markup.
            Browser->setHtml(tr("<p>The help page %1 is missing. Reinstalling Quillform brings it back.</p>")
                                 .arg(QDir::toNativeSeparators(helpFile).toHtmlEscaped()));
        }
    }
    // raise and activateWindow bring an already open window to the front and give it focus.
    show();
    raise();
    activateWindow();
}

#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTextBrowser;

// The program's own help window: the installed help page in a text browser,
// with its links and pictures, so that help never needs a web browser.
// One window serves the whole run; showing it again brings it to the front.
class THelpWindow final : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);

    // Shows helpFile (an absolute path), or a short note naming it when it is
    // missing.
    void ShowHelp(const QString &helpFile);

    QTextBrowser *Browser;
    QPushButton *BackButton;
    QPushButton *ForwardButton;
    QPushButton *HomeButton;

private:
    QString FHelpFile;
};

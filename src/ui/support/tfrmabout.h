#pragma once

#include <QDialog>

class IDesktop;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box: product name, version, a line on what the program is for,
// and the maker's web address, which the desktop opens in the browser.
class TfrmAbout final : public QDialog {
    Q_OBJECT
public:
    // Shows the box modally over parent.
    static void Execute(QWidget *parent, IDesktop &desktop);

    TfrmAbout(QWidget *parent, IDesktop &desktop);

    // The address handed to the desktop: AppWebSite with the web scheme.
    static QString WebAddress();

    QLabel *lblProgName;
    QLabel *lblVersion;
    QLabel *lblWebSite;
    QLabel *Image1;
    QPushButton *btnOK;
    QPlainTextEdit *mmAboutTxt;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    IDesktop &FDesktop;
};

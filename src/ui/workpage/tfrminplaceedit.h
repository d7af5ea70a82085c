#pragma once

#include <QDialog>

class QPlainTextEdit;

// The multi-line value editor of the tags grid. Line breaks are kept as
// CR LF, as the grid stores them.
class TfrmInplaceEdit final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInplaceEdit(QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString Text() const;
    // Sets the caption to "Edit Tag: " followed by the name.
    void SetTagName(const QString &name);

private:
    QPlainTextEdit *mmText;
};

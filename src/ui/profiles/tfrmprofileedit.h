#pragma once

#include "support/ttwofielddialog.h"

class QLineEdit;
class QPlainTextEdit;

// A profile's name and description. "Save" needs a name (blanks count as one)
// and closes with the accepted result; "Cancel" and the close box reject.
class TfrmProfileEdit final : public TTwoFieldDialog {
    Q_OBJECT
public:
    TfrmProfileEdit(QWidget *parent, IPrompter &prompter);

    QString ProfileName() const;
    void SetProfileName(const QString &name);
    QString ProfileDescr() const;
    void SetProfileDescr(const QString &description);

    QLineEdit *edtProfileName;
    QPlainTextEdit *mmProfileDescr;
    QPushButton *btnSave;
    QPushButton *btnCancel;

private:
    bool acceptable() override;
};

#pragma once

#include "ui/profiles/tprofilefielddialog.h"

class QPlainTextEdit;

// A profile's name and description. "Save" needs a name (blanks count as one)
// and closes with the accepted result; "Cancel" and the close box reject.
class TfrmProfileEdit final : public TProfileFieldDialog {
    Q_OBJECT
public:
    TfrmProfileEdit(QWidget *parent, IPrompter &prompter);

    QString ProfileName() const { return fieldText(0); }
    void SetProfileName(const QString &name) { setFieldText(0, name); }
    QString ProfileDescr() const { return fieldText(1); }
    void SetProfileDescr(const QString &description) { setFieldText(1, description); }

    QLineEdit *edtProfileName;
    QPlainTextEdit *mmProfileDescr;
};

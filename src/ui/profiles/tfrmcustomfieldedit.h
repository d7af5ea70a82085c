#pragma once

#include "ui/profiles/tprofilefielddialog.h"

// One custom field's tag name and value. "Save" needs a tag name (an empty
// value is fine) and closes with the accepted result; "Cancel" and the close
// box reject.
class TfrmCustomFieldEdit final : public TProfileFieldDialog {
    Q_OBJECT
public:
    TfrmCustomFieldEdit(QWidget *parent, IPrompter &prompter);

    QString TagName() const { return fieldText(0); }
    void SetTagName(const QString &name) { setFieldText(0, name); }
    QString TagValue() const { return fieldText(1); }
    void SetTagValue(const QString &value) { setFieldText(1, value); }

    QLineEdit *edtTagName;
    QLineEdit *edtTagValue;
};

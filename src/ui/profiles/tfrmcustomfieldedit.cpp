#include "ui/profiles/tfrmcustomfieldedit.h"

#include "core/platform/iprompter.h"
#include "ui/profiles/profilestyle.h"
#include "ui/profiles/storablecheck.h"

#include <QLabel>
#include <QLineEdit>

TfrmCustomFieldEdit::TfrmCustomFieldEdit(QWidget *parent, IPrompter &prompter) : TTwoFieldDialog(parent, prompter)
{
    setObjectName(QStringLiteral("frmCustomFieldEdit"));
    setWindowTitle(tr("Custom Field Edit"));
    ProfileStyle::styleWindow(this);
    setFixedSize(307, 153);

    edtTagName = new QLineEdit(this);
    edtTagName->setObjectName(QStringLiteral("edtTagName"));
    edtTagValue = new QLineEdit(this);
    edtTagValue->setObjectName(QStringLiteral("edtTagValue"));
    ProfileStyle::styleEdit(edtTagName);
    ProfileStyle::styleEdit(edtTagValue);
    const QList<QLabel *> labels =
        layOut({tr("Tag name"), edtTagName}, {tr("Tag value"), edtTagValue}, TCaptions::Labels,
               {tr("Save"), QStringLiteral("btnSave")}, {tr("Cancel"), QStringLiteral("btnCancel")});
    for (QLabel *label : labels)
        ProfileStyle::styleLabel(label);
    btnSave = btnAccept();
    btnCancel = btnReject();
}

bool TfrmCustomFieldEdit::acceptable()
{
    return requireFirstField(tr("You must enter tag name."))
        && ConfirmStorable(FPrompter, windowTitle(), {TagName(), TagValue()});
}

/*
 * Builds the custom-field dialog from two line edits laid out by the base class; the tag name is
 * field 0 and the value field 1, the indices the accessors read.
 */
#include "ui/profiles/tfrmcustomfieldedit.h"

#include <QLineEdit>

TfrmCustomFieldEdit::TfrmCustomFieldEdit(QWidget *parent, IPrompter &prompter)
    : TProfileFieldDialog(parent, prompter,
                          {QStringLiteral("frmCustomFieldEdit"), tr("Custom Field Edit"), QSize(307, 153),
                           tr("You must enter tag name.")})
{
    edtTagName = lineEdit(QStringLiteral("edtTagName"));
    edtTagValue = lineEdit(QStringLiteral("edtTagValue"));
    layOutFields({tr("Tag name"), edtTagName}, {tr("Tag value"), edtTagValue});
}

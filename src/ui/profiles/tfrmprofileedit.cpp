/*
 * Builds the profile dialog from a name line edit and a description memo that never wraps and
 * always shows both scroll bars.
 */
#include "ui/profiles/tfrmprofileedit.h"

#include <QLineEdit>
#include <QPlainTextEdit>

TfrmProfileEdit::TfrmProfileEdit(QWidget *parent, IPrompter &prompter)
    : TProfileFieldDialog(
        parent, prompter,
        {QStringLiteral("frmProfileEdit"), tr("Profile Edit"), QSize(307, 280), tr("You must enter profile name.")})
{
    edtProfileName = lineEdit(QStringLiteral("edtProfileName"));
    mmProfileDescr = new QPlainTextEdit(this);
    mmProfileDescr->setObjectName(QStringLiteral("mmProfileDescr"));
    mmProfileDescr->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmProfileDescr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmProfileDescr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The field order fixes the indices: the name is field 0 and the description field 1, as
    // ProfileName and ProfileDescr read them.
    layOutFields({tr("Profile name"), edtProfileName}, {tr("Description"), mmProfileDescr, 1});
}

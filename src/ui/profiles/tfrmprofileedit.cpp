#include "ui/profiles/tfrmprofileedit.h"

#include "core/platform/iprompter.h"
#include "ui/profiles/profilestyle.h"
#include "ui/profiles/storablecheck.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TfrmProfileEdit::TfrmProfileEdit(QWidget *parent, IPrompter &prompter) : TTwoFieldDialog(parent, prompter)
{
    setObjectName(QStringLiteral("frmProfileEdit"));
    setWindowTitle(tr("Profile Edit"));
    ProfileStyle::styleWindow(this);
    setFixedSize(307, 280);

    edtProfileName = new QLineEdit(this);
    edtProfileName->setObjectName(QStringLiteral("edtProfileName"));
    mmProfileDescr = new QPlainTextEdit(this);
    mmProfileDescr->setObjectName(QStringLiteral("mmProfileDescr"));
    mmProfileDescr->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmProfileDescr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmProfileDescr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ProfileStyle::styleEdit(edtProfileName);
    ProfileStyle::styleEdit(mmProfileDescr);
    const QList<QLabel *> labels =
        layOut({tr("Profile name"), edtProfileName}, {tr("Description"), mmProfileDescr, 1}, TCaptions::Labels,
               {tr("Save"), QStringLiteral("btnSave")}, {tr("Cancel"), QStringLiteral("btnCancel")});
    for (QLabel *label : labels)
        ProfileStyle::styleLabel(label);
    btnSave = btnAccept();
    btnCancel = btnReject();
}

bool TfrmProfileEdit::acceptable()
{
    return requireFirstField(tr("You must enter profile name."))
        && ConfirmStorable(FPrompter, windowTitle(), {ProfileName(), ProfileDescr()});
}

#include "profiles/tfrmprofileedit.h"

#include "platform/iprompter.h"
#include "profiles/profilestyle.h"
#include "profiles/storablecheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmProfileEdit::TfrmProfileEdit(QWidget *parent, IPrompter &prompter)
    : QDialog(parent), FPrompter(prompter)
{
    setObjectName(QStringLiteral("frmProfileEdit"));
    setWindowTitle(tr("Profile Edit"));
    ProfileStyle::styleWindow(this);
    setFixedSize(307, 280);

    auto *nameLabel = new QLabel(tr("Profile name"), this);
    edtProfileName = new QLineEdit(this);
    edtProfileName->setObjectName(QStringLiteral("edtProfileName"));
    auto *descrLabel = new QLabel(tr("Description"), this);
    mmProfileDescr = new QPlainTextEdit(this);
    mmProfileDescr->setObjectName(QStringLiteral("mmProfileDescr"));
    mmProfileDescr->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmProfileDescr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmProfileDescr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QLabel *label : {nameLabel, descrLabel})
        ProfileStyle::styleLabel(label);
    ProfileStyle::styleEdit(edtProfileName);
    ProfileStyle::styleEdit(mmProfileDescr);

    btnSave = new QPushButton(tr("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmProfileEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(edtProfileName);
    layout->addWidget(descrLabel);
    layout->addWidget(mmProfileDescr, 1);
    layout->addLayout(buttons);
}

QString TfrmProfileEdit::ProfileName() const
{
    return edtProfileName->text();
}

void TfrmProfileEdit::SetProfileName(const QString &name)
{
    edtProfileName->setText(name);
}

QString TfrmProfileEdit::ProfileDescr() const
{
    return mmProfileDescr->toPlainText();
}

void TfrmProfileEdit::SetProfileDescr(const QString &description)
{
    mmProfileDescr->setPlainText(description);
}

void TfrmProfileEdit::btnSaveClick()
{
    if (ProfileName().isEmpty()) {
        FPrompter.showMessage(tr("You must enter profile name."));
        return;
    }
    if (!ConfirmStorable(FPrompter, windowTitle(), {ProfileName(), ProfileDescr()}))
        return;
    accept();
}

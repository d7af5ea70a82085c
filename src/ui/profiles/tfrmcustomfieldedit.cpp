#include "profiles/tfrmcustomfieldedit.h"

#include "platform/iprompter.h"
#include "profiles/profilestyle.h"
#include "profiles/storablecheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCustomFieldEdit::TfrmCustomFieldEdit(QWidget *parent, IPrompter &prompter)
    : QDialog(parent), FPrompter(prompter)
{
    setObjectName(QStringLiteral("frmCustomFieldEdit"));
    setWindowTitle(tr("Custom Field Edit"));
    ProfileStyle::styleWindow(this);
    setFixedSize(307, 153);

    auto *nameLabel = new QLabel(tr("Tag name"), this);
    edtTagName = new QLineEdit(this);
    edtTagName->setObjectName(QStringLiteral("edtTagName"));
    auto *valueLabel = new QLabel(tr("Tag value"), this);
    edtTagValue = new QLineEdit(this);
    edtTagValue->setObjectName(QStringLiteral("edtTagValue"));
    for (QLabel *label : {nameLabel, valueLabel})
        ProfileStyle::styleLabel(label);
    ProfileStyle::styleEdit(edtTagName);
    ProfileStyle::styleEdit(edtTagValue);

    btnSave = new QPushButton(tr("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmCustomFieldEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(edtTagName);
    layout->addWidget(valueLabel);
    layout->addWidget(edtTagValue);
    layout->addStretch();
    layout->addLayout(buttons);
}

QString TfrmCustomFieldEdit::TagName() const
{
    return edtTagName->text();
}

void TfrmCustomFieldEdit::SetTagName(const QString &name)
{
    edtTagName->setText(name);
}

QString TfrmCustomFieldEdit::TagValue() const
{
    return edtTagValue->text();
}

void TfrmCustomFieldEdit::SetTagValue(const QString &value)
{
    edtTagValue->setText(value);
}

void TfrmCustomFieldEdit::btnSaveClick()
{
    if (TagName().isEmpty()) {
        FPrompter.showMessage(tr("You must enter tag name."));
        return;
    }
    if (!ConfirmStorable(FPrompter, windowTitle(), {TagName(), TagValue()}))
        return;
    accept();
}

/*
 * Dialog with one plain-text editor and OK and Cancel buttons for editing a tag value: SetText
 * loads the value with CR LF pairs turned into the editor's line feeds, Text returns it with every
 * line feed turned back into CR LF, and SetTagName puts the tag's name in the window title.
 */
#include "ui/workpage/tfrminplaceedit.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInplaceEdit::TfrmInplaceEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInplaceEdit"));
    setWindowTitle(tr("Edit"));
    resize(447, 225);
    setStyleSheet(QStringLiteral("QDialog#frmInplaceEdit { background: #E4E8EF; }"));
    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    mmText->setStyleSheet(QStringLiteral("background: #EAF2FB; color: black;"));
    mmText->setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole)->setDefault(false);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 6);
    layout->addWidget(mmText, 1);
    layout->addWidget(buttons);
}

void TfrmInplaceEdit::SetText(const QString &text)
{
    QString shown = text;
    // Only CR LF pairs are replaced, so "a\r\nb" shows as the two lines "a" and "b".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    mmText->setPlainText(shown);
}

QString TfrmInplaceEdit::Text() const
{
    QString text = mmText->toPlainText();
    // Every line feed becomes CR LF, so "a\nb" from the editor comes back as "a\r\nb", the form
    // the grid keeps.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TfrmInplaceEdit::SetTagName(const QString &name)
{
    setWindowTitle(tr("Edit Tag: ") + name);
}

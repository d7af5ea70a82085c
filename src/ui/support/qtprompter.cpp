#include "support/qtprompter.h"

#include "workpage/tfrminplaceedit.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

void TQtPrompter::showMessage(const QString &text)
{
    QMessageBox::information(FParent, QApplication::applicationDisplayName(), text);
}

void TQtPrompter::showError(const QString &text)
{
    QMessageBox::critical(FParent, QApplication::applicationDisplayName(), text);
}

bool TQtPrompter::confirm(const QString &title, const QString &text)
{
    return QMessageBox::question(FParent, title, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

std::optional<QString> TQtPrompter::editText(const QString &caption, const QString &text)
{
    TfrmInplaceEdit editor(FParent);
    editor.SetText(text);
    editor.setWindowTitle(caption);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    return editor.Text();
}

std::optional<QString> TQtPrompter::chooseOpenFile(const QString &filter)
{
    const QString path = QFileDialog::getOpenFileName(FParent, QString(), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

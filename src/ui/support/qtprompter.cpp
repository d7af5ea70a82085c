#include "support/qtprompter.h"

#include <QApplication>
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

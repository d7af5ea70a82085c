/*
 * Implements the prompter with Qt's standard message, input and file dialogs, all parented to
 * FParent. Information, error and warning boxes carry the application's display name as their
 * title. Each dialog that can be cancelled returns an empty optional for cancel, so callers can
 * tell it apart from an answer. editText runs the in-place edit dialog modally.
 */
#include "ui/support/qtprompter.h"

#include "ui/workpage/tfrminplaceedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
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
    // Any answer other than Yes, including closing the box, counts as false.
    return QMessageBox::question(FParent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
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
    // The dialog returns an empty path when cancelled, which becomes an empty optional.
    const QString path = QFileDialog::getOpenFileName(FParent, QString(), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void TQtPrompter::showWarning(const QString &text)
{
    QMessageBox::warning(FParent, QApplication::applicationDisplayName(), text);
}

bool TQtPrompter::confirmYesCancel(const QString &title, const QString &text)
{
    // Cancel is the default button, so the Enter key or closing the box gives false.
    return QMessageBox::question(FParent, title, text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
}

TPromptAnswer TQtPrompter::askYesNoCancel(const QString &title, const QString &text)
{
    switch (QMessageBox::question(FParent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Cancel)) {
    case QMessageBox::Yes: return TPromptAnswer::Yes;
    case QMessageBox::No: return TPromptAnswer::No;
    // Any other result, such as closing the box with Escape, counts as Cancel.
    default: return TPromptAnswer::Cancel;
    }
}

std::optional<QString> TQtPrompter::inputText(const QString &title, const QString &label, const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(FParent, title, label, QLineEdit::Normal, initial, &ok);
    // The ok flag tells a cancel apart from an accepted empty text. An empty string can be
    // returned.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> TQtPrompter::chooseFolder(const QString &title, const QString &initial)
{
    const QString path = QFileDialog::getExistingDirectory(FParent, title, initial);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> TQtPrompter::chooseSaveFile(const QString &filter, const QString &suggested,
                                                   QString *selectedFilter)
{
    // The dialog asks before replacing an existing file.
    const QString path = QFileDialog::getSaveFileName(FParent, QString(), suggested, filter, selectedFilter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool TQtPrompter::confirmDontAskAgain(const QString &title, const QString &text, bool *dontAskAgain)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, FParent);
    box.setDefaultButton(QMessageBox::Yes);
    // The check box is parented to the box, so it is destroyed along with it.
    auto *check = new QCheckBox(QObject::tr("&Don't ask again"), &box);
    box.setCheckBox(check);
    const bool yes = box.exec() == QMessageBox::Yes;
    // The check box state is reported whether the answer was Yes or No.
    if (dontAskAgain)
        *dontAskAgain = check->isChecked();
    return yes;
}

std::optional<int> TQtPrompter::chooseItem(const QString &title, const QString &label, const QStringList &items,
                                           int current)
{
    bool ok = false;
    const QString chosen = QInputDialog::getItem(FParent, title, label, items, current, false, &ok);
    // The list is not editable, so the choice should be one of the items. With duplicate items,
    // indexOf returns the first match.
    if (!ok || !items.contains(chosen))
        return std::nullopt;
    return int(items.indexOf(chosen));
}

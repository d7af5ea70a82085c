/*
 * Adapts the platform prompter interface to Qt with overrides for messages, warnings, errors,
 * confirmations, text input, file and folder choices and item picks. All of them share one parent
 * widget pointer that the prompts can be shown over. The parent is given at construction or
 * replaced later with setParent, and the prompter keeps only the pointer.
 */
#pragma once

#include "core/platform/iprompter.h"

class QWidget;

// Shows the prompts as Qt message boxes over the given parent window.
class TQtPrompter final : public IPrompter {
public:
    explicit TQtPrompter(QWidget *parent = nullptr) : FParent(parent) {}
    void setParent(QWidget *parent) { FParent = parent; }

    void showMessage(const QString &text) override;
    void showError(const QString &text) override;
    bool confirm(const QString &title, const QString &text) override;
    std::optional<QString> editText(const QString &caption, const QString &text) override;
    std::optional<QString> chooseOpenFile(const QString &filter) override;
    void showWarning(const QString &text) override;
    bool confirmYesCancel(const QString &title, const QString &text) override;
    TPromptAnswer askYesNoCancel(const QString &title, const QString &text) override;
    std::optional<QString> inputText(const QString &title, const QString &label, const QString &initial) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &initial) override;
    std::optional<QString> chooseSaveFile(const QString &filter, const QString &suggested,
                                          QString *selectedFilter) override;
    bool confirmDontAskAgain(const QString &title, const QString &text, bool *dontAskAgain) override;
    std::optional<int> chooseItem(const QString &title, const QString &label, const QStringList &items,
                                  int current) override;

private:
    // Not owned by the prompter, and null unless a parent was given.
    QWidget *FParent;
};

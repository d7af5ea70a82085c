#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The answer to a question with Yes, No and Cancel buttons; closing the box
// counts as Cancel.
enum class TPromptAnswer { Yes, No, Cancel };

// Every message box and question of the program goes through this interface:
// the desktop shows real dialogs, tests answer from a script.
class IPrompter {
public:
    virtual ~IPrompter() = default;

    // A plain message with an OK button; the caption is the application title.
    virtual void showMessage(const QString &text) = 0;
    // An error message; the caption is the application title.
    virtual void showError(const QString &text) = 0;
    // A yes/no question; true for yes.
    virtual bool confirm(const QString &title, const QString &text) = 0;
    // Multi-line text in an editor dialog with the given caption; the edited
    // text, or std::nullopt when the user cancelled.
    virtual std::optional<QString> editText(const QString &caption, const QString &text) = 0;
    // A file to open, chosen in the open dialog with the given filter
    // ("Name (*.a *.b)"); std::nullopt when the user cancelled.
    virtual std::optional<QString> chooseOpenFile(const QString &filter) = 0;

    // A warning message with an OK button; the caption is the application title.
    virtual void showWarning(const QString &text) = 0;
    // A question with Yes and Cancel buttons; true for Yes.
    virtual bool confirmYesCancel(const QString &title, const QString &text) = 0;
    // A question with Yes, No and Cancel buttons.
    virtual TPromptAnswer askYesNoCancel(const QString &title, const QString &text) = 0;
    // A single-line input box with the given caption and prompt, pre-filled
    // with initial; the entered text, or std::nullopt when the user cancelled.
    virtual std::optional<QString> inputText(const QString &title, const QString &label, const QString &initial) = 0;
    // A folder chosen in a folder browser that starts at initial;
    // std::nullopt when the user cancelled.
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &initial) = 0;
    // A file to write, chosen in the save dialog with the given filters
    // ("CSV (*.csv);;JSON (*.json)"), starting at suggested; selectedFilter
    // (when given) receives the filter the user left chosen. std::nullopt
    // when the user cancelled.
    virtual std::optional<QString> chooseSaveFile(const QString &filter, const QString &suggested,
                                                  QString *selectedFilter) = 0;
    // A yes/no question with a "Don't ask again" box; true for yes.
    // *dontAskAgain receives whether the box was ticked.
    virtual bool confirmDontAskAgain(const QString &title, const QString &text, bool *dontAskAgain) = 0;
    // One of items, chosen in a list with the given caption and prompt that
    // starts on current; its index, or std::nullopt when the user cancelled.
    virtual std::optional<int> chooseItem(const QString &title, const QString &label, const QStringList &items,
                                          int current) = 0;
};

#pragma once

#include <QString>

#include <optional>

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
};

#pragma once

#include "core/platform/iprompter.h"

#include <QList>
#include <QPair>
#include <QStringList>

// Answers prompts from a script and records every text it was shown.
struct TScriptedPrompter final : IPrompter {
    QList<bool> answers;   // for confirm(), in order; missing answers are "no"
    QStringList messages;  // showMessage texts
    QStringList errors;    // showError texts
    QStringList questions; // confirm texts
    QList<std::optional<QString>> edits; // for editText(), in order; missing ones cancel
    QStringList editCaptions;            // editText captions
    QList<std::optional<QString>> files; // for chooseOpenFile(), in order; missing ones cancel
    QStringList fileFilters;             // chooseOpenFile filters
    QStringList warnings;                // showWarning texts
    QList<TPromptAnswer> choices;        // for askYesNoCancel(), in order; missing ones cancel
    QList<std::optional<QString>> inputs; // for inputText(), in order; missing ones cancel
    QStringList inputPrompts;            // inputText as "caption|prompt|initial"
    QList<std::optional<QString>> folders; // for chooseFolder(), in order; missing ones cancel
    QStringList folderStarts;            // chooseFolder initial folders
    // For chooseSaveFile(), in order: the path and the filter left chosen;
    // missing ones cancel.
    QList<std::optional<QPair<QString, QString>>> saveFiles;
    QStringList saveFilters;             // chooseSaveFile filters
    QList<bool> dontAskTicks;            // for confirmDontAskAgain(), in order; missing ones unticked
    QList<std::optional<int>> itemChoices; // for chooseItem(), in order; missing ones cancel
    QList<QStringList> itemLists;        // chooseItem lists

    void showMessage(const QString &text) override { messages << text; }
    void showError(const QString &text) override { errors << text; }
    bool confirm(const QString &, const QString &text) override
    {
        questions << text;
        return !answers.isEmpty() && answers.takeFirst();
    }
    std::optional<QString> editText(const QString &caption, const QString &) override
    {
        editCaptions << caption;
        return edits.isEmpty() ? std::nullopt : edits.takeFirst();
    }
    std::optional<QString> chooseOpenFile(const QString &filter) override
    {
        fileFilters << filter;
        return files.isEmpty() ? std::nullopt : files.takeFirst();
    }
    void showWarning(const QString &text) override { warnings << text; }
    // Shares the script and record of confirm(): both are yes/no to the caller.
    bool confirmYesCancel(const QString &title, const QString &text) override
    {
        return confirm(title, text);
    }
    TPromptAnswer askYesNoCancel(const QString &, const QString &text) override
    {
        questions << text;
        return choices.isEmpty() ? TPromptAnswer::Cancel : choices.takeFirst();
    }
    std::optional<QString> inputText(const QString &title, const QString &label,
                                     const QString &initial) override
    {
        inputPrompts << title + QLatin1Char('|') + label + QLatin1Char('|') + initial;
        return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
    }
    std::optional<QString> chooseFolder(const QString &, const QString &initial) override
    {
        folderStarts << initial;
        return folders.isEmpty() ? std::nullopt : folders.takeFirst();
    }
    std::optional<QString> chooseSaveFile(const QString &filter, const QString &,
                                          QString *selectedFilter) override
    {
        saveFilters << filter;
        const auto answer = saveFiles.isEmpty() ? std::nullopt : saveFiles.takeFirst();
        if (!answer)
            return std::nullopt;
        if (selectedFilter)
            *selectedFilter = answer->second;
        return answer->first;
    }
    // Shares the script and record of confirm(); the box's tick comes from dontAskTicks.
    bool confirmDontAskAgain(const QString &title, const QString &text, bool *dontAskAgain) override
    {
        if (dontAskAgain)
            *dontAskAgain = !dontAskTicks.isEmpty() && dontAskTicks.takeFirst();
        return confirm(title, text);
    }
    std::optional<int> chooseItem(const QString &, const QString &, const QStringList &items, int) override
    {
        itemLists << items;
        return itemChoices.isEmpty() ? std::nullopt : itemChoices.takeFirst();
    }
};

#pragma once

#include "platform/iprompter.h"

#include <QList>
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
};

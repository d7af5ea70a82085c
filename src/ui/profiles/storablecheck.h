#pragma once

#include <QStringList>

class IPrompter;

// The profile database keeps text in Windows-1252, which turns every other
// character into '?'. Before texts are stored this names such characters and
// asks whether to store them anyway. True when every text is stored
// unchanged or the user agreed; false when the user declined.
bool ConfirmStorable(IPrompter &prompter, const QString &caption, const QStringList &texts);

#pragma once

#include <QString>

#include <exception>
#include <functional>

class IPrompter;

// The text of what a failed step threw, for the user.
QString ErrorText(const std::exception &e);

// Runs work and shows what it throws through the prompter instead of
// letting it escape (an exception must not leave a Qt slot). True when
// work finished.
bool RunShowingErrors(IPrompter &prompter, const std::function<void()> &work);

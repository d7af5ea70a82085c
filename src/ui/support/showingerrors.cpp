/*
 * Turns a thrown exception into text for the user, preferring the program's own Exception message
 * over what(). It runs work so that any std::exception becomes an error prompt and a false result;
 * other throws still escape.
 */
#include "ui/support/showingerrors.h"

#include "core/exception.h"
#include "core/platform/iprompter.h"

QString ErrorText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

bool RunShowingErrors(IPrompter &prompter, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        prompter.showError(ErrorText(e));
        return false;
    }
}

/*
 * TCliOptions keeps a list of options, each a set of names plus one callback: one that takes no
 * value for a flag, or one that takes the value for the value and values options. The chained
 * registration calls only append to that list. parse then walks the arguments once: find matches
 * each argument against the names, the matching callback runs at once, and any argument that
 * matches no option becomes the single positional argument.
 */
#include "cli/tclioptions.h"

#include "cli/eusage.h"

#include <utility>

namespace {

// Turns the alias list into a QStringList so that find can match an argument with contains, e.g.
// {"--force", "-f"}.
QStringList namesOf(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QLatin1StringView(name);
    return list;
}

} // namespace

TCliOptions::TCliOptions(QString command, QString optionMark)
    : FCommand(std::move(command)), FOptionMark(std::move(optionMark))
{
}

TCliOptions &TCliOptions::flag(std::initializer_list<const char *> names, std::function<void()> action)
{
    FOptions.push_back({namesOf(names), std::move(action), {}});
    return *this;
}

TCliOptions &TCliOptions::flag(std::initializer_list<const char *> names, bool &target, bool value)
{
    // The lambda holds target by reference, so the bool must outlive every parse call.
    return flag(names, [&target, value] { target = value; });
}

TCliOptions &TCliOptions::value(std::initializer_list<const char *> names, std::function<void(const QString &)> action)
{
    FOptions.push_back({namesOf(names), {}, std::move(action)});
    return *this;
}

TCliOptions &TCliOptions::value(std::initializer_list<const char *> names, QString &target)
{
    return value(names, [&target](const QString &text) { target = text; });
}

TCliOptions &TCliOptions::values(std::initializer_list<const char *> names, QStringList &target)
{
    // Each occurrence appends, so "--set a=1 --set b=2" leaves both entries, in that order.
    return value(names, [&target](const QString &text) { target << text; });
}

const TCliOptions::TOption *TCliOptions::find(const QString &arg) const
{
    // The search runs in registration order, so a name given to two options always reaches the
    // first one.
    for (const TOption &option : FOptions)
        if (option.Names.contains(arg))
            return &option;
    return nullptr;
}

QString TCliOptions::parse(const QStringList &args) const
{
    QString positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (const TOption *option = find(arg)) {
            if (option->Flag) {
                option->Flag();
                continue;
            }
            // An option that is the last argument throws; otherwise the next argument is taken as
            // its value unchecked, even "--left".
            if (i + 1 >= args.size())
                throw EUsage(QStringLiteral("%1 needs a value").arg(arg));
            option->WithValue(args[++i]);
        } else if (arg.startsWith(FOptionMark) || !positional.isEmpty()) {
            throw EUsage(QStringLiteral("%1: unexpected argument '%2'").arg(FCommand, arg));
        } else {
            positional = arg;
        }
    }
    return positional;
}

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <vector>

// The arguments of one command: options, with a value or without, and one
// positional argument (the template). Options may come in any order and
// repeat; an option's action runs as its argument is read, so the first bad
// argument is the one reported. Nothing more is recognised: no --name=value,
// no bundled short options, no "--" ending the options.
class TCliOptions {
public:
    // command names the command in messages. An argument that is no option
    // and starts with optionMark is refused as an unknown option rather than
    // taken for the positional one.
    TCliOptions(QString command, QString optionMark);

    // An option without a value.
    TCliOptions &flag(std::initializer_list<const char *> names, std::function<void()> action);
    TCliOptions &flag(std::initializer_list<const char *> names, bool &target, bool value = true);
    // An option whose value is the next argument, whatever that holds.
    TCliOptions &value(std::initializer_list<const char *> names, std::function<void(const QString &)> action);
    TCliOptions &value(std::initializer_list<const char *> names, QString &target);
    // An option that may repeat, each value added to target.
    TCliOptions &values(std::initializer_list<const char *> names, QStringList &target);

    // Reads args in order, running the options' actions; returns the
    // positional argument, empty when there is none. Throws EUsage
    // (cli/eusage.h) for an option without its value, an unknown option or a
    // second positional argument, and passes on what an action throws.
    QString parse(const QStringList &args) const;

private:
    struct TOption {
        QStringList Names;
        std::function<void()> Flag;                     // set for an option without a value
        std::function<void(const QString &)> WithValue; // set for an option with one
    };
    const TOption *find(const QString &arg) const;

    QString FCommand;
    QString FOptionMark;
    std::vector<TOption> FOptions;
};

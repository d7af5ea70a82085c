#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of every failure the core reports. The message is what the user sees.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8; // what() must point at memory that outlives the call
};

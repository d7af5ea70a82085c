#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The file name of each document of a batch, from a pattern over the row's
// columns: "{Customer}" is the row's value of the column Customer (matched as
// tag names are), "{#}" the row's number, anything else is kept as written.
// An empty pattern names documents after the template: "Offer-1", "Offer-2".
class TNamePattern {
public:
    // Throws EBatchError when a brace is not closed or a placeholder is
    // empty; columns, when given, are the names a placeholder may use.
    explicit TNamePattern(const QString &pattern, const QString &templateBaseName, const QStringList &columns = {});

    // The base name (no extension) for a row, with the characters a file
    // name cannot hold replaced; the default name where the pattern gives an
    // empty one. valueOf answers a column's value for the row.
    QString NameFor(int rowNumber, const std::function<QString(const QString &column)> &valueOf) const;

    // text made fit for a file name: "/", "\\", ":", "*", "?", "\"", "<", ">",
    // "|" and control characters become "_" (the documents may travel to
    // other systems); no leading dot or trailing dots and spaces; at most
    // MaxNameBytes bytes of UTF-8.
    static QString Sanitize(const QString &text);

    // Leaves room for " (n)" and the extension within the 255 bytes a name may have.
    static constexpr int MaxNameBytes = 200;

private:
    struct TPart {
        QString Text; // literal text, or the column's name
        bool Column = false;
        bool Number = false;
    };
    QList<TPart> FParts;
    QString FDefaultBase;
};

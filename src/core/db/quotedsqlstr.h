#pragma once

#include <QString>

// The SQL string literal of the value, single quotes included, with every
// single quote inside doubled: O'Brien gives 'O''Brien'. The one way text
// values enter SQL. Characters the code page lacks become its default
// character, as they would when the statement runs.
QString QuotedSQLStr(const QString &value);

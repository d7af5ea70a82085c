#pragma once

#include <QByteArray>

// The JSON text json with every number outside a string turned into a
// string of the same characters ("12345678901234567890" becomes
// "\"12345678901234567890\""). A JSON reader keeps numbers as doubles, which
// rewrites long ones (1.23456789012346e+19); read through this, a number
// keeps the digits the file spells. json must be valid JSON: check it first.
QByteArray QuoteJsonNumbers(const QByteArray &json);

#pragma once

#include <QByteArray>
#include <QStringList>

// What JSON text spells that a JSON reader loses: numbers as written, keys
// given twice.

// The JSON text json with every number outside a string turned into a
// string of the same characters ("12345678901234567890" becomes
// "\"12345678901234567890\""). A JSON reader keeps numbers as doubles, which
// rewrites long ones (1.23456789012346e+19); read through this, a number
// keeps the digits the file spells. json must be valid JSON: check it first.
QByteArray QuoteJsonNumbers(const QByteArray &json);

// The first key that an object of json gives twice, with the keys of the
// objects around it: {"a": {"b": 1, "b": 2}} gives ["a", "b"]; empty when no
// object repeats a key. A JSON reader keeps only the last of a repeated key,
// so this is the only way to see one. Keys compare as decoded ("\u0061" is
// "a"). json must be valid JSON: check it first.
QStringList FindRepeatedJsonKey(const QByteArray &json);

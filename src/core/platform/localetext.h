#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Locale-aware comparison and case conversion in the user's locale (ICU's
// default locale, taken from the environment).
namespace LocaleText {

// -1, 0 or 1. Letter case is ignored; accents and other differences are not.
int compareIgnoreCase(QStringView a, QStringView b);

// Whole-text case conversion; the length may change (ß becomes SS).
QString toUpper(const QString &text);
QString toLower(const QString &text);

// Case conversion of code-page text byte by byte, so the length and the byte
// positions stay as they were: a character whose case partner the code page
// lacks, or that would become several characters (ß), is kept.
QByteArray toLowerAnsi(QByteArray bytes);
QByteArray toUpperAnsi(QByteArray bytes);

} // namespace LocaleText

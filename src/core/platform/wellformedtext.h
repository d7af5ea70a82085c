#pragma once

#include <QString>

// text with every unpaired UTF-16 surrogate replaced by U+FFFD. Such a
// surrogate (from a JSON "\ud800" escape, a paste) has no character to
// write: RTF readers take "\u-10240?" as the start of a pair and swallow the
// next character, and UTF-8 has no encoding for it. Returns text itself,
// without a copy, when it is well formed.
QString WellFormedText(const QString &text);
// Whether text holds no unpaired surrogate.
bool IsWellFormedText(QStringView text);

#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>

// The integer conversion used for database values and SQL function
// arguments: leading spaces and a sign are allowed, then decimal digits, or
// hexadecimal digits after $, x or 0x; nothing may follow the digits. A value
// outside the 32-bit range is no integer, except that hexadecimal digits up to
// FFFFFFFF wrap into the negative half (so $FFFFFFFF is -1).
std::optional<int> parseInt32(QByteArrayView text);
std::optional<int> parseInt32(QStringView text);

#pragma once

#include <QByteArrayView>

// Wildcard matching on code-page bytes. Mask grammar:
//   *        any run of bytes, including none
//   ?        exactly one byte
//   +        one byte or none
//   [set]    one byte in the set; [!set] one byte not in it. Members are bytes
//            or ranges x-y (ends in either order); the set ends at the first ]
//            that is not a range's upper end and may not be empty
//   `x       the byte x itself, even a special one
// A mask that ends inside an element (an open set, a trailing backquote)
// fails there. The whole text must be matched.
//
// The work is bounded by mask length times text length, whatever the mask:
// each mask element is matched once against every text position.

// Without case, mask and text are first lowered byte by byte in the user's
// locale.
bool WildMatch(QByteArrayView mask, QByteArrayView text, bool caseSensitive);

// Matches mask positions i..m against text positions j..t (1-based,
// inclusive). A first position below 1 counts as 1; a last position below 0
// or beyond the length counts as the length.
bool MatchRange(QByteArrayView mask, qsizetype i, qsizetype m, QByteArrayView text, qsizetype j, qsizetype t);

#pragma once

struct sqlite3;

// Gives the connection the collation ANSICmp (locale order, case ignored) and
// the scalar functions HasText, StrEqu, StrLen, StrPos, StrLeft, StrRight,
// StrMid, StrTrim, StrTrimLeft, StrTrimRight, MatchMask, MatchMaskText,
// MatchMaskEx, two-argument lower and upper, and glob (the GLOB operator then
// uses the wildcard grammar of wildmatch.h, with case unless the pattern
// begins with !). Texts are code-page bytes; lengths and positions count
// bytes from 1.
void RegisterSQLFunctions(sqlite3 *db);

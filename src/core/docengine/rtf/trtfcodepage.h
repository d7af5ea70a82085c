#pragma once

#include <QString>

#include <array>

// Single-byte Windows code pages for the \'hh escapes and raw 8-bit bytes of
// RTF text. Tables come from ICU once per code page and are then shared.
class TRtfCodePage {
public:
    // The table of a Windows code page number (1250, 1251, 1252...). Code
    // pages ICU does not know, and multi-byte ones, give Windows-1252, the
    // code page RTF assumes by default.
    static const TRtfCodePage &get(int number);
    // The code page that a font's \fcharsetN selects; 0 when the charset
    // names none (ANSI, default, symbol), so the document's \ansicpgN applies.
    static int forCharset(int charset);

    int number() const { return FNumber; }
    char16_t toUnicode(unsigned char byte) const { return FToUnicode[byte]; }
    // The byte for a character, or 0 when the code page cannot hold it.
    unsigned char fromUnicode(char16_t ch) const;

private:
    explicit TRtfCodePage(int number);

    int FNumber;
    std::array<char16_t, 256> FToUnicode{};
};

#pragma once

// The control words the RTF reader knows, and what each one does.
#include <QtGlobal>

#include <string_view>
#include <unordered_map>

namespace RtfRead {

// clang-format off
enum class TOp : quint8 {
    None,
    // destinations
    DestSkip, FontTable, ColorTable, StyleSheet, DefChp, NestTableProps, Upr, Ud, ListText,
    Object, ObjectResult, FieldResult,
    // text
    Par, Sect, Line, Tab, Page, Cell, Row, NestCell, NestRow, Char, Unicode, UnicodeSkip, Bin,
    // character properties
    Plain, Font, FontSize, Bold, Italic, Strike, Underline, UnderlineNone, ColorFg, Highlight,
    Background, Style, CharStyle, OtherStyle, BasedOn,
    // paragraph properties
    Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, RightIndent,
    FirstIndent, SpaceBefore, SpaceAfter, PageBreakBefore, InTable, Itap, RowDefaults, CellX,
    // tables and document
    FontCharset, Red, Green, Blue, DefaultFont, AnsiCodePage, PaperWidth, MarginLeft, MarginRight
};
// clang-format on

struct TWordInfo {
    TOp Op;
    int Value = 0; // a character, an underline kind
};

// Every control word the reader acts on, by its letters.
const std::unordered_map<std::string_view, TWordInfo> &controlWords();

} // namespace RtfRead

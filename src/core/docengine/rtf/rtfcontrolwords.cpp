/*
 * Maps the letters of each RTF control word the reader acts on to the operation the parser
 * performs, plus a value where the operation needs one. For Char entries the value is the
 * character to insert, and for Underline entries it is the underline kind. Several words share one
 * operation: every destination whose text the main text ignores maps to DestSkip, and pairs such
 * as "li"/"lin" or "strike"/"striked" are aliases. TParser::word looks each control word up here
 * and picks its handler by where the TOp falls in the enum's sections. A word missing from the
 * table is ignored, or makes its group skipped when \* preceded it. A new entry's TOp must
 * therefore sit in the section of the enum whose handler should act on it.
 */
#include "core/docengine/rtf/rtfcontrolwords.h"

namespace RtfRead {

// The table is a function-local static, so it is built once on the first call, and C++ makes that
// first initialisation safe across threads. The keys are string_views of string literals, which
// have static storage, so the map can hold views without owning any strings. Lookups match the
// letters exactly and case-sensitively.
const std::unordered_map<std::string_view, TWordInfo> &controlWords()
{
    // clang-format off
    static const std::unordered_map<std::string_view, TWordInfo> table = {
        {"fonttbl", {TOp::FontTable}}, {"colortbl", {TOp::ColorTable}},
        {"stylesheet", {TOp::StyleSheet}}, {"defchp", {TOp::DefChp}},
        {"nesttableprops", {TOp::NestTableProps}}, {"upr", {TOp::Upr}}, {"ud", {TOp::Ud}},
        {"fldrslt", {TOp::FieldResult}}, {"result", {TOp::ObjectResult}},
        {"info", {TOp::DestSkip}}, {"pict", {TOp::DestSkip}}, {"header", {TOp::DestSkip}},
        {"headerl", {TOp::DestSkip}}, {"headerr", {TOp::DestSkip}}, {"headerf", {TOp::DestSkip}},
        {"footer", {TOp::DestSkip}}, {"footerl", {TOp::DestSkip}}, {"footerr", {TOp::DestSkip}},
        {"footerf", {TOp::DestSkip}}, {"footnote", {TOp::DestSkip}},
        {"annotation", {TOp::DestSkip}}, {"atnid", {TOp::DestSkip}},
        {"atnauthor", {TOp::DestSkip}}, {"fldinst", {TOp::DestSkip}}, {"object", {TOp::Object}},
        {"objdata", {TOp::DestSkip}}, {"shp", {TOp::DestSkip}}, {"shpinst", {TOp::DestSkip}},
        {"shptxt", {TOp::DestSkip}}, {"shprslt", {TOp::DestSkip}}, {"do", {TOp::DestSkip}},
        {"xe", {TOp::DestSkip}}, {"tc", {TOp::DestSkip}}, {"tcn", {TOp::DestSkip}},
        {"pntext", {TOp::ListText}}, {"pntxta", {TOp::DestSkip}}, {"pntxtb", {TOp::DestSkip}},
        {"pn", {TOp::DestSkip}}, {"listtext", {TOp::ListText}}, {"listtable", {TOp::DestSkip}},
        {"listoverridetable", {TOp::DestSkip}}, {"revtbl", {TOp::DestSkip}},
        {"rsidtbl", {TOp::DestSkip}}, {"generator", {TOp::DestSkip}},
        {"template", {TOp::DestSkip}}, {"userprops", {TOp::DestSkip}},
        {"docvar", {TOp::DestSkip}}, {"nonesttables", {TOp::DestSkip}},
        {"nonshppict", {TOp::DestSkip}}, {"txe", {TOp::DestSkip}}, {"filetbl", {TOp::DestSkip}},
        {"datafield", {TOp::DestSkip}}, {"bkmkstart", {TOp::DestSkip}},
        {"bkmkend", {TOp::DestSkip}}, {"defpap", {TOp::DestSkip}},
        {"ftnsep", {TOp::DestSkip}}, {"ftnsepc", {TOp::DestSkip}}, {"ftncn", {TOp::DestSkip}},
        {"aftnsep", {TOp::DestSkip}}, {"aftnsepc", {TOp::DestSkip}}, {"aftncn", {TOp::DestSkip}},
        {"par", {TOp::Par}}, {"sect", {TOp::Sect}}, {"line", {TOp::Line}}, {"tab", {TOp::Tab}},
        {"page", {TOp::Page}}, {"cell", {TOp::Cell}}, {"row", {TOp::Row}},
        {"nestcell", {TOp::NestCell}}, {"nestrow", {TOp::NestRow}},
        {"emdash", {TOp::Char, 0x2014}}, {"endash", {TOp::Char, 0x2013}},
        {"emspace", {TOp::Char, 0x2003}}, {"enspace", {TOp::Char, 0x2002}},
        {"qmspace", {TOp::Char, 0x2005}}, {"bullet", {TOp::Char, 0x2022}},
        {"lquote", {TOp::Char, 0x2018}}, {"rquote", {TOp::Char, 0x2019}},
        {"ldblquote", {TOp::Char, 0x201C}}, {"rdblquote", {TOp::Char, 0x201D}},
        {"zwj", {TOp::Char, 0x200D}}, {"zwnj", {TOp::Char, 0x200C}},
        {"ltrmark", {TOp::Char, 0x200E}}, {"rtlmark", {TOp::Char, 0x200F}},
        {"u", {TOp::Unicode}}, {"uc", {TOp::UnicodeSkip}}, {"bin", {TOp::Bin}},
        {"plain", {TOp::Plain}}, {"f", {TOp::Font}}, {"fs", {TOp::FontSize}},
        {"b", {TOp::Bold}}, {"i", {TOp::Italic}}, {"strike", {TOp::Strike}},
        {"striked", {TOp::Strike}},
        {"ul", {TOp::Underline, 1}}, {"ulw", {TOp::Underline, 2}}, {"uldb", {TOp::Underline, 3}},
        {"uld", {TOp::Underline, 4}}, {"ulth", {TOp::Underline, 6}},
        {"uldash", {TOp::Underline, 7}}, {"uldashd", {TOp::Underline, 9}},
        {"uldashdd", {TOp::Underline, 10}}, {"ulwave", {TOp::Underline, 11}},
        {"ulthd", {TOp::Underline, 20}}, {"ulthdash", {TOp::Underline, 23}},
        {"ulldash", {TOp::Underline, 39}}, {"ulhwave", {TOp::Underline, 27}},
        {"ululdbwave", {TOp::Underline, 43}}, {"ulnone", {TOp::UnderlineNone}},
        {"cf", {TOp::ColorFg}}, {"highlight", {TOp::Highlight}},
        {"chcbpat", {TOp::Background}}, {"cb", {TOp::Background}},
        {"s", {TOp::Style}}, {"cs", {TOp::CharStyle}}, {"ds", {TOp::OtherStyle}},
        {"ts", {TOp::OtherStyle}}, {"sbasedon", {TOp::BasedOn}},
        {"pard", {TOp::Pard}}, {"ql", {TOp::AlignLeft}}, {"qc", {TOp::AlignCenter}},
        {"qr", {TOp::AlignRight}}, {"qj", {TOp::AlignJustify}}, {"qd", {TOp::AlignJustify}},
        {"li", {TOp::LeftIndent}}, {"lin", {TOp::LeftIndent}}, {"ri", {TOp::RightIndent}},
        {"rin", {TOp::RightIndent}}, {"fi", {TOp::FirstIndent}}, {"sb", {TOp::SpaceBefore}},
        {"sa", {TOp::SpaceAfter}}, {"pagebb", {TOp::PageBreakBefore}},
        {"intbl", {TOp::InTable}}, {"itap", {TOp::Itap}}, {"trowd", {TOp::RowDefaults}},
        {"cellx", {TOp::CellX}}, {"fcharset", {TOp::FontCharset}}, {"red", {TOp::Red}},
        {"green", {TOp::Green}}, {"blue", {TOp::Blue}}, {"deff", {TOp::DefaultFont}},
        {"ansicpg", {TOp::AnsiCodePage}}, {"paperw", {TOp::PaperWidth}},
        {"margl", {TOp::MarginLeft}}, {"margr", {TOp::MarginRight}},
    };
    // clang-format on
    return table;
}

} // namespace RtfRead

#include "trtfreader.h"

#include "docengine/idocumentbackend.h"
#include "trtfcodepage.h"
#include "trtfhighlight.h"
#include "trtflexer.h"

#include <QHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

// Font and colour tables larger than this are cut: the word processor's own
// limits are far lower, and hostile files must not grow memory without end.
constexpr int kMaxTableEntries = 32767;
// Cell edges kept per table row.
constexpr int kMaxCellsPerRow = 1000;
// Steps followed along a \sbasedon chain (which hostile files make circular).
constexpr int kMaxStyleChain = 32;

enum class TDest : quint8 {
    Main,           // the main text, field results included
    Skip,           // anything that is not main text
    FontTable,
    ColorTable,
    StyleSheet,
    DefaultChar,    // \*\defchp: the document's default character properties
    NestTableProps, // nested-table row properties; only \nestrow gives text
    Upr,            // \upr: the ANSI twin of a \*\ud group
    ListText,       // the label a list paragraph shows (\listtext, \pntext)
    Object          // an embedded object in the main text: only its \result is text
};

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

struct TWordInfo {
    TOp Op;
    int Value = 0; // a character, an underline kind
};

const std::unordered_map<std::string_view, TWordInfo> &words()
{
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
    return table;
}

// Which character properties a style definition sets.
enum TCharBit : quint32 {
    BitFont = 1, BitSize = 2, BitBold = 4, BitItalic = 8, BitStrike = 16, BitUnderline = 32,
    BitColor = 64, BitHighlight = 128, BitBackground = 256
};

struct TStyleDef {
    TRtfCharState Char;
    quint32 Set = 0;
    int BasedOn = -1;
};

enum class TStyleKind : quint8 { None, Paragraph, Character, Other };

struct TGroup {
    TRtfCharState Char;
    TRtfParaState Para;
    quint32 CharSet = 0;     // inside style definitions: what was set
    TDest Dest = TDest::Main;
    TDest UprParent = TDest::Main;
    bool DestRoot = false;   // this group opened its destination
    bool Star = false;       // \* seen: an unknown destination word skips the group
    int Uc = 1;
    int FontNumber = -1;     // font table entry being read
    int FontCharset = 0;
    TStyleKind StyleKind = TStyleKind::None; // style definition being read
    int StyleNumber = -1;
    int BasedOn = -1;
    bool Fresh = true;       // no token but \* seen yet: a destination word may follow
    bool StoryRoot = false;  // this group opened a story besides the main text
    bool NoStories = false;  // inside a destination whose text boxes are copies or none
};

// Destinations that open a story of their own when all stories are read.
bool isStoryWord(std::string_view word)
{
    static constexpr std::string_view kWords[] = {
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "shptxt", "dptxbxtext",
    };
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Destinations inside which no story starts: shape results repeat a text
// box for older readers, and tables and pictures hold none.
bool isStorylessWord(std::string_view word)
{
    static constexpr std::string_view kWords[] = {
        "shprslt", "nonshppict", "pict", "fonttbl", "colortbl", "stylesheet", "info",
        "listtable", "listoverridetable", "object", "objdata",
    };
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// The pieces of the text being read that belong to one story.
struct TStoryText {
    QString Text;
    std::vector<TRtfSegment> Segments;
    std::vector<TRtfMark> Marks;
    int ParaChars = 0;
    QString ListLabel;
};

bool isPadding(const TRtfToken &token)
{
    for (int i = 0; i < token.Size; ++i)
        if (token.Data[i] != ' ' && token.Data[i] != '\t' && token.Data[i] != '\0')
            return false;
    return true;
}

struct TStateHash {
    size_t operator()(const TRtfCharState &s) const noexcept
    {
        return qHashMulti(0, s.Font, s.HalfPoints, s.Bold, s.Italic, s.Strike, s.Underline,
                          s.Color, s.Highlight, s.Background);
    }
};

class TParser {
public:
    TParser(const QByteArray &data, const QString &fileName, bool allStories)
        : FLexer(data, fileName), FRowDefs(TRtfReader::kMaxTableLevel + 1), FAllStories(allStories)
    {
    }

    TRtfContent run();

private:
    TGroup &top() { return FStack.back(); }
    void openGroup(const TRtfToken &token);
    void closeGroup(const TRtfToken &token);
    void word(const TRtfToken &token);
    void symbol(const TRtfToken &token);
    void text(const TRtfToken &token, int from);
    void hex(const TRtfToken &token);
    bool consumeFallback(const TRtfToken &token);

    void addChars(TRtfSegment::Kind kind, int byteStart, int byteEnd, char16_t a, char16_t b = 0);
    void addMark(TRtfMark::Kind kind, int level);
    void endParagraph(const TRtfToken &token);
    int stateIndex();
    const TRtfCodePage &codePage();
    void setChar(quint32 bit);
    void applyStyle(const std::map<int, TStyleDef> &styles, int number);
    void addFont(const TGroup &entry);
    QString &entryText() { return top().Dest == TDest::ListText ? FListLabel : FEntryText; }
    void addColor();
    int rowLevel();
    bool startsStory(const TRtfToken &token, const TGroup &group, bool fresh) const;
    void openStory();
    void closeStory(const TGroup &closing, const TRtfToken &token);
    void appendStories();

    TRtfLexer FLexer;
    TRtfContent FOut;
    std::vector<TGroup> FStack;
    std::unordered_map<TRtfCharState, int, TStateHash> FStateIndex;
    int FLastState = -1;
    TRtfCharState FDefaultChar;
    std::map<int, TStyleDef> FParaStyles;
    std::map<int, TStyleDef> FCharStyles;
    std::vector<std::vector<int>> FRowDefs; // cell edges per table level
    int FSkip = 0;              // \uN fallback characters still to skip
    int FSkipSegment = -1;      // the segment those characters belong to
    int FBareWordEnd = -1;      // end of the last control word that had no delimiter
    int FParaChars = 0;         // characters since the last paragraph mark
    bool FHeaderOpen = true;    // still in the control words right after \rtf1
    QString FEntryText;         // font name being read
    QString FListLabel;         // list label of the paragraph being read
    int FColorParts[3] = {-1, -1, -1};
    int FCachedFont = -2;
    bool FDone = false;         // the document's outermost group has closed
    const TRtfCodePage *FCachedPage = nullptr;
    bool FAllStories = false;
    bool FInStory = false;             // FOut's text pieces are a story's now
    TStoryText FMainText;              // the main text's pieces meanwhile
    std::vector<TStoryText> FStories;  // finished stories, in file order
};

TRtfContent TParser::run()
{
    for (;;) {
        const TRtfToken token = FLexer.next();
        if (token.Type == TRtfToken::EndOfData)
            break;
        if (FDone) {
            // Producers pad files with blanks or NULs; anything else after the
            // document's last brace means the braces do not balance.
            if (token.Type == TRtfToken::TextRun && isPadding(token))
                continue;
            FLexer.failAt(token.Start, QStringLiteral("unbalanced braces: there is content after "
                                                      "the '}' that closes the document"));
        }
        if (FSkip > 0 && consumeFallback(token))
            continue;
        switch (token.Type) {
        case TRtfToken::OpenGroup:
            openGroup(token);
            break;
        case TRtfToken::CloseGroup:
            closeGroup(token);
            break;
        case TRtfToken::ControlWord:
            word(token);
            break;
        case TRtfToken::ControlSymbol:
            symbol(token);
            break;
        case TRtfToken::HexByte:
            hex(token);
            break;
        case TRtfToken::TextRun:
            text(token, token.Start);
            break;
        case TRtfToken::EndOfData:
            break;
        }
        // The document's first brace also read its \rtf word, which set this.
        const bool openedDocument = token.Type == TRtfToken::OpenGroup && FStack.size() == 1;
        if (!openedDocument)
            FBareWordEnd = (token.Type == TRtfToken::ControlWord && !token.Delimited) ? token.End : -1;
    }
    if (!FStack.empty())
        FLexer.fail(QStringLiteral("the file is truncated: %1 group(s) are not closed")
                        .arg(FStack.size()));
    appendStories();
    return std::move(FOut);
}

bool TParser::startsStory(const TRtfToken &token, const TGroup &group, bool fresh) const
{
    return FAllStories && fresh && !FInStory && !group.NoStories && FStack.size() > 1
        && isStoryWord(std::string_view(token.Data, size_t(token.Size)));
}

// The story's text goes into FOut while it is read, the main text's waits.
void TParser::openStory()
{
    TGroup &g = top();
    g.StoryRoot = true;
    g.Dest = TDest::Main;
    // A new story: its paragraphs are in no table of the main text.
    g.Para = TRtfParaState();
    FInStory = true;
    std::swap(FMainText.Text, FOut.Text);
    std::swap(FMainText.Segments, FOut.Segments);
    std::swap(FMainText.Marks, FOut.Marks);
    std::swap(FMainText.ParaChars, FParaChars);
    std::swap(FMainText.ListLabel, FListLabel);
    FSkipSegment = -1;
}

void TParser::closeStory(const TGroup &closing, const TRtfToken &token)
{
    // Like the document, a story shows a paragraph mark after its last paragraph.
    if (!FOut.Text.isEmpty() && FOut.Text.back() != QLatin1Char('\r')) {
        FStack.push_back(closing);
        addChars(TRtfSegment::Virtual, token.Start, token.Start, u'\r');
        addMark(TRtfMark::Paragraph, closing.Para.level());
        FStack.pop_back();
    }
    TStoryText story;
    story.Text = std::exchange(FOut.Text, std::move(FMainText.Text));
    story.Segments = std::exchange(FOut.Segments, std::move(FMainText.Segments));
    story.Marks = std::exchange(FOut.Marks, std::move(FMainText.Marks));
    FParaChars = FMainText.ParaChars;
    FListLabel = std::move(FMainText.ListLabel);
    FMainText = TStoryText();
    FSkipSegment = -1;
    FInStory = false;
    // A story without text holds no tag: it would only add empty paragraphs.
    const bool blank = std::all_of(story.Text.cbegin(), story.Text.cend(),
                                   [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); });
    if (!blank)
        FStories.push_back(std::move(story));
}

void TParser::appendStories()
{
    for (TStoryText &story : FStories) {
        const int offset = int(FOut.Text.size());
        FOut.StoryStarts.push_back(offset);
        FOut.Text += story.Text;
        for (TRtfSegment &segment : story.Segments) {
            segment.TextStart += offset;
            FOut.Segments.push_back(segment);
        }
        for (TRtfMark &mark : story.Marks) {
            mark.TextPos += offset;
            FOut.Marks.push_back(std::move(mark));
        }
    }
    FStories.clear();
}

// Skips the characters that stand in for a \uN for readers without Unicode;
// each byte, escape or control word counts as one, and a brace ends them.
bool TParser::consumeFallback(const TRtfToken &token)
{
    auto extend = [this](int to) {
        if (FSkipSegment >= 0)
            FOut.Segments[size_t(FSkipSegment)].ByteEnd = to;
    };
    switch (token.Type) {
    case TRtfToken::TextRun: {
        const int used = qMin(FSkip, token.Size);
        FSkip -= used;
        extend(token.Start + used);
        FBareWordEnd = -1;
        if (used < token.Size)
            text(token, token.Start + used);
        return true;
    }
    case TRtfToken::HexByte:
    case TRtfToken::ControlSymbol:
    case TRtfToken::ControlWord:
        --FSkip;
        if (token.is("bin"))
            FLexer.skipBinary(token.HasParam ? token.Param : 0);
        extend(FLexer.position());
        FBareWordEnd = -1;
        return true;
    default:
        FSkip = 0;
        return false;
    }
}

void TParser::openGroup(const TRtfToken &token)
{
    if (int(FStack.size()) >= TRtfReader::kMaxGroupDepth)
        FLexer.failAt(token.Start, QStringLiteral("groups are nested more than %1 deep")
                                       .arg(TRtfReader::kMaxGroupDepth));
    if (FStack.empty()) {
        FStack.emplace_back();
        const TRtfToken rtf = FLexer.next();
        if (!rtf.is("rtf"))
            FLexer.failAt(token.Start, QStringLiteral("not an RTF file (it does not start with {\\rtf)"));
        FOut.HeaderEnd = rtf.End;
        FBareWordEnd = rtf.Delimited ? -1 : rtf.End;
        return;
    }
    FHeaderOpen = false;
    TGroup group = top();
    group.DestRoot = false;
    group.Star = false;
    group.Fresh = true;
    group.StoryRoot = false;
    if (group.Dest == TDest::StyleSheet) {
        group.StyleKind = TStyleKind::None;
        group.StyleNumber = -1;
        group.BasedOn = -1;
    }
    // A new entry of the font table; groups inside an entry (\falt,
    // \panose) leave the name read so far alone.
    if (group.Dest == TDest::FontTable && top().DestRoot)
        FEntryText.clear();
    FStack.push_back(group);
}

void TParser::closeGroup(const TRtfToken &token)
{
    if (FStack.empty())
        FLexer.failAt(token.Start, QStringLiteral("unbalanced braces: a '}' has no '{'"));
    const TGroup closing = top();
    FStack.pop_back();
    if (closing.StoryRoot)
        closeStory(closing, token);
    if (closing.Dest == TDest::FontTable && !closing.DestRoot && closing.FontNumber >= 0
        && !FEntryText.trimmed().isEmpty()) {
        addFont(closing);
    }
    if (closing.DestRoot) {
        switch (closing.Dest) {
        case TDest::FontTable:
            FOut.FontTableClose = token.Start;
            break;
        case TDest::ColorTable:
            FOut.ColorTableClose = token.Start;
            if (FColorParts[0] >= 0 || FColorParts[1] >= 0 || FColorParts[2] >= 0) {
                FOut.ColorTableOpenEntry = true;
                addColor();
            }
            break;
        case TDest::DefaultChar:
            FDefaultChar = closing.Char;
            if (FDefaultChar.Font < 0)
                FDefaultChar.Font = FOut.DefaultFont;
            if (FStack.size() == 1)
                top().Char = FDefaultChar;
            break;
        default:
            break;
        }
    }
    if (!FStack.empty())
        return;
    FDone = true;
    // The document's last paragraph often has no \par; the word processor
    // still shows a paragraph mark there.
    if (FOut.Text.isEmpty() || FOut.Text.back() != QLatin1Char('\r')) {
        FStack.push_back(closing);
        addChars(TRtfSegment::Virtual, token.Start, token.Start, u'\r');
        addMark(TRtfMark::Paragraph, closing.Para.level());
        FStack.pop_back();
    }
}

void TParser::setChar(quint32 bit)
{
    top().CharSet |= bit;
}

int TParser::rowLevel()
{
    if (top().Dest == TDest::NestTableProps)
        return qBound(2, top().Para.level(), TRtfReader::kMaxTableLevel);
    return 1;
}

void TParser::applyStyle(const std::map<int, TStyleDef> &styles, int number)
{
    std::vector<const TStyleDef *> chain;
    for (int n = number; n >= 0 && int(chain.size()) < kMaxStyleChain;) {
        const auto found = styles.find(n);
        if (found == styles.end())
            break;
        chain.push_back(&found->second);
        if (found->second.BasedOn == n)
            break;
        n = found->second.BasedOn;
    }
    TRtfCharState &c = top().Char;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TStyleDef &s = **it;
        if (s.Set & BitFont) c.Font = s.Char.Font;
        if (s.Set & BitSize) c.HalfPoints = s.Char.HalfPoints;
        if (s.Set & BitBold) c.Bold = s.Char.Bold;
        if (s.Set & BitItalic) c.Italic = s.Char.Italic;
        if (s.Set & BitStrike) c.Strike = s.Char.Strike;
        if (s.Set & BitUnderline) c.Underline = s.Char.Underline;
        if (s.Set & BitColor) c.Color = s.Char.Color;
        if (s.Set & BitHighlight) c.Highlight = s.Char.Highlight;
        if (s.Set & BitBackground) c.Background = s.Char.Background;
    }
}

void TParser::word(const TRtfToken &token)
{
    TGroup &g = top();
    const bool star = std::exchange(g.Star, false);
    const bool fresh = std::exchange(g.Fresh, false);
    if (FStack.size() == 1 && FHeaderOpen)
        FOut.HeaderEnd = token.End;
    if (FAllStories && fresh) {
        if (startsStory(token, g, fresh)) {
            openStory();
            return;
        }
        if (isStorylessWord(std::string_view(token.Data, size_t(token.Size))))
            g.NoStories = true;
    }
    const auto found = words().find(std::string_view(token.Data, size_t(token.Size)));
    if (found == words().end()) {
        if (star)
            g.Dest = TDest::Skip;
        return;
    }
    const TOp op = found->second.Op;
    // A destination needs a group of its own: in the outermost group it would
    // swallow the document, and edits that add table entries would land
    // after its closing brace.
    if (FStack.size() == 1 && op >= TOp::DestSkip && op <= TOp::FieldResult)
        return;
    const int p = token.Param;
    const bool on = !token.HasParam || p != 0;
    const bool main = g.Dest == TDest::Main;
    const bool styleDef = g.Dest == TDest::StyleSheet;
    auto destination = [&](TDest dest) {
        if (g.Dest != TDest::Skip) {
            g.Dest = dest;
            g.DestRoot = true;
        }
    };

    switch (op) {
    case TOp::None:
        break;
    case TOp::DestSkip:
        g.Dest = TDest::Skip;
        break;
    case TOp::FontTable:
        destination(TDest::FontTable);
        FEntryText.clear();
        break;
    case TOp::ColorTable:
        destination(TDest::ColorTable);
        break;
    case TOp::StyleSheet:
        destination(TDest::StyleSheet);
        g.Char = FDefaultChar;
        g.CharSet = 0;
        break;
    case TOp::DefChp:
        destination(TDest::DefaultChar);
        break;
    case TOp::NestTableProps:
        destination(TDest::NestTableProps);
        break;
    case TOp::Upr:
        if (g.Dest != TDest::Skip) {
            g.UprParent = g.Dest;
            g.Dest = TDest::Upr;
        }
        break;
    case TOp::Ud:
        if (g.Dest == TDest::Upr)
            g.Dest = g.UprParent;
        break;
    case TOp::ListText:
        if (g.Dest == TDest::Main) {
            g.Dest = TDest::ListText;
            FListLabel.clear();
        } else {
            g.Dest = TDest::Skip;
        }
        break;
    case TOp::Object:
        g.Dest = g.Dest == TDest::Main ? TDest::Object : TDest::Skip;
        break;
    case TOp::ObjectResult:
        // What readers without the object's program show in its place.
        if (g.Dest == TDest::Object)
            g.Dest = TDest::Main;
        break;
    case TOp::FieldResult:
        break;

    case TOp::Par:
        if (main)
            endParagraph(token);
        break;
    case TOp::Sect:
        if (main && FParaChars > 0)
            endParagraph(token);
        break;
    case TOp::Line:
        if (main)
            addChars(TRtfSegment::Single, token.Start, token.End, 0x0B);
        break;
    case TOp::Tab:
        if (main)
            addChars(TRtfSegment::Single, token.Start, token.End, u'\t');
        break;
    case TOp::Page:
        if (main)
            addChars(TRtfSegment::Single, token.Start, token.End, 0x0C);
        break;
    case TOp::Cell:
    case TOp::NestCell:
        if (main) {
            addChars(TRtfSegment::Cell, token.Start, token.End, u'\r', 0x07);
            addMark(TRtfMark::Cell, op == TOp::Cell ? 1
                                        : qBound(2, g.Para.level(), TRtfReader::kMaxTableLevel));
            FParaChars = 0;
        }
        break;
    case TOp::Row:
    case TOp::NestRow:
        if (main || (op == TOp::NestRow && g.Dest == TDest::NestTableProps)) {
            const int level = op == TOp::Row ? 1 : rowLevel();
            addChars(TRtfSegment::Cell, token.Start, token.End, u'\r', 0x07);
            addMark(TRtfMark::Row, level);
            FOut.Marks.back().CellRight = FRowDefs[size_t(level)];
            FParaChars = 0;
        }
        break;
    case TOp::Char:
        if (main)
            addChars(TRtfSegment::Single, token.Start, token.End, char16_t(found->second.Value));
        else if (g.Dest == TDest::FontTable || g.Dest == TDest::ListText)
            entryText().append(QChar(char16_t(found->second.Value)));
        break;
    case TOp::Unicode: {
        const char16_t ch = char16_t(p < 0 ? p + 65536 : p);
        FSkipSegment = -1;
        if (main && ch != 0) {
            addChars(TRtfSegment::Single, token.Start, token.End, ch);
            FSkipSegment = int(FOut.Segments.size()) - 1;
        } else if ((g.Dest == TDest::FontTable || g.Dest == TDest::ListText) && ch != 0) {
            entryText().append(QChar(ch));
        }
        FSkip = g.Uc;
        break;
    }
    case TOp::UnicodeSkip:
        g.Uc = qMax(0, p);
        break;
    case TOp::Bin:
        FLexer.skipBinary(token.HasParam ? p : 0);
        // New tables go after the data, never into it.
        if (FStack.size() == 1 && FHeaderOpen)
            FOut.HeaderEnd = FLexer.position();
        break;

    case TOp::Plain:
        g.Char = FDefaultChar;
        if (styleDef)
            g.CharSet = 0;
        break;
    case TOp::Font:
        if (g.Dest == TDest::FontTable) {
            g.FontNumber = p;
            g.FontCharset = 0;
        } else {
            g.Char.Font = p;
            setChar(BitFont);
        }
        break;
    case TOp::FontSize:
        g.Char.HalfPoints = token.HasParam && p > 0 ? qMin(p, 32767) : 24;
        setChar(BitSize);
        break;
    case TOp::Bold:
        g.Char.Bold = on;
        setChar(BitBold);
        break;
    case TOp::Italic:
        g.Char.Italic = on;
        setChar(BitItalic);
        break;
    case TOp::Strike:
        g.Char.Strike = on;
        setChar(BitStrike);
        break;
    case TOp::Underline:
        g.Char.Underline = on ? found->second.Value : 0;
        setChar(BitUnderline);
        break;
    case TOp::UnderlineNone:
        g.Char.Underline = 0;
        setChar(BitUnderline);
        break;
    case TOp::ColorFg:
        g.Char.Color = qMax(0, p);
        setChar(BitColor);
        break;
    case TOp::Highlight:
        g.Char.Highlight = qMax(0, p);
        setChar(BitHighlight);
        break;
    case TOp::Background:
        g.Char.Background = qMax(0, p);
        setChar(BitBackground);
        break;
    case TOp::Style:
        if (styleDef) {
            g.StyleKind = TStyleKind::Paragraph;
            g.StyleNumber = p;
        } else if (g.Dest != TDest::Skip) {
            applyStyle(FParaStyles, p);
        }
        break;
    case TOp::CharStyle:
        if (styleDef) {
            g.StyleKind = TStyleKind::Character;
            g.StyleNumber = p;
        } else if (g.Dest != TDest::Skip) {
            applyStyle(FCharStyles, p);
        }
        break;
    case TOp::OtherStyle:
        if (styleDef)
            g.StyleKind = TStyleKind::Other;
        break;
    case TOp::BasedOn:
        if (styleDef)
            g.BasedOn = p;
        break;

    case TOp::Pard: {
        g.Para = TRtfParaState();
        break;
    }
    case TOp::AlignLeft: g.Para.Align = TRtfAlign::Left; break;
    case TOp::AlignCenter: g.Para.Align = TRtfAlign::Center; break;
    case TOp::AlignRight: g.Para.Align = TRtfAlign::Right; break;
    case TOp::AlignJustify: g.Para.Align = TRtfAlign::Justify; break;
    case TOp::LeftIndent: g.Para.LeftTw = p; break;
    case TOp::RightIndent: g.Para.RightTw = p; break;
    case TOp::FirstIndent: g.Para.FirstTw = p; break;
    case TOp::SpaceBefore: g.Para.BeforeTw = p; break;
    case TOp::SpaceAfter: g.Para.AfterTw = p; break;
    case TOp::PageBreakBefore: g.Para.PageBreakBefore = on; break;
    case TOp::InTable: g.Para.InTable = true; break;
    case TOp::Itap: g.Para.Itap = qBound(0, p, TRtfReader::kMaxTableLevel); break;
    case TOp::RowDefaults:
        if (g.Dest == TDest::Main || g.Dest == TDest::NestTableProps)
            FRowDefs[size_t(rowLevel())].clear();
        break;
    case TOp::CellX:
        if (g.Dest == TDest::Main || g.Dest == TDest::NestTableProps) {
            std::vector<int> &row = FRowDefs[size_t(rowLevel())];
            if (int(row.size()) < kMaxCellsPerRow)
                row.push_back(p);
        }
        break;

    case TOp::FontCharset:
        if (g.Dest == TDest::FontTable)
            g.FontCharset = p;
        break;
    case TOp::Red:
    case TOp::Green:
    case TOp::Blue:
        if (g.Dest == TDest::ColorTable)
            FColorParts[int(op) - int(TOp::Red)] = qBound(0, p, 255);
        break;
    case TOp::DefaultFont:
        if (FStack.size() == 1) {
            FOut.DefaultFont = p;
            FDefaultChar.Font = p;
            if (g.Char.Font < 0)
                g.Char.Font = p;
        }
        break;
    case TOp::AnsiCodePage:
        if (FStack.size() == 1) {
            FOut.CodePage = TRtfCodePage::get(p).number();
            FCachedPage = nullptr;
        }
        break;
    case TOp::PaperWidth:
        if (g.Dest != TDest::Skip && p > 0)
            FOut.PaperWidthTw = p;
        break;
    case TOp::MarginLeft:
        if (g.Dest != TDest::Skip && p >= 0)
            FOut.MarginLeftTw = p;
        break;
    case TOp::MarginRight:
        if (g.Dest != TDest::Skip && p >= 0)
            FOut.MarginRightTw = p;
        break;
    }
}

void TParser::symbol(const TRtfToken &token)
{
    TGroup &g = top();
    if (FStack.size() == 1)
        FHeaderOpen = false;
    if (token.Symbol == '*') {
        g.Star = true;
        return;
    }
    g.Star = false;
    g.Fresh = false;
    char16_t ch = 0;
    switch (token.Symbol) {
    case '\\': case '{': case '}': ch = char16_t(token.Symbol); break;
    case '~': ch = 0xA0; break;
    case '-': ch = 0x1F; break;
    case '_': ch = 0x1E; break;
    case '\n':
        if (g.Dest == TDest::Main)
            endParagraph(token);
        return;
    default:
        return;
    }
    if (g.Dest == TDest::Main)
        addChars(TRtfSegment::Single, token.Start, token.End, ch);
    else if (g.Dest == TDest::FontTable || g.Dest == TDest::ListText)
        entryText().append(QChar(ch));
}

void TParser::hex(const TRtfToken &token)
{
    TGroup &g = top();
    g.Star = false;
    g.Fresh = false;
    if (FStack.size() == 1)
        FHeaderOpen = false;
    if (g.Dest == TDest::FontTable) {
        const int page = TRtfCodePage::forCharset(g.FontCharset);
        FEntryText.append(QChar(TRtfCodePage::get(page ? page : FOut.CodePage)
                                    .toUnicode((unsigned char)token.Param)));
        return;
    }
    if (g.Dest == TDest::ListText) {
        FListLabel.append(QChar(codePage().toUnicode((unsigned char)token.Param)));
        return;
    }
    if (g.Dest != TDest::Main)
        return;
    const char16_t ch = codePage().toUnicode((unsigned char)token.Param);
    if (ch >= 0x20 || ch == u'\t')
        addChars(TRtfSegment::Single, token.Start, token.End, ch);
}

const TRtfCodePage &TParser::codePage()
{
    const int font = top().Char.Font;
    if (font != FCachedFont || !FCachedPage) {
        const auto found = FOut.Fonts.find(font);
        const int page = found == FOut.Fonts.end() ? 0 : TRtfCodePage::forCharset(found->second.Charset);
        FCachedPage = &TRtfCodePage::get(page ? page : FOut.CodePage);
        FCachedFont = font;
    }
    return *FCachedPage;
}

void TParser::text(const TRtfToken &token, int from)
{
    TGroup &g = top();
    g.Star = false;
    g.Fresh = false;
    if (FStack.size() == 1)
        FHeaderOpen = false;
    const char *data = token.Data - token.Start;
    switch (g.Dest) {
    case TDest::Main: {
        const TRtfCodePage &page = codePage();
        for (int i = from; i < token.End; ++i) {
            const unsigned char b = (unsigned char)data[i];
            if (b < 0x20 && b != '\t')
                continue;
            addChars(TRtfSegment::Text, i, i + 1, b < 0x80 ? char16_t(b) : page.toUnicode(b));
        }
        return;
    }
    case TDest::ListText: {
        const TRtfCodePage &page = codePage();
        for (int i = from; i < token.End; ++i) {
            const unsigned char b = (unsigned char)data[i];
            if (b >= 0x20)
                FListLabel.append(QChar(b < 0x80 ? char16_t(b) : page.toUnicode(b)));
        }
        return;
    }
    case TDest::FontTable:
        for (int i = from; i < token.End; ++i) {
            const char c = data[i];
            if (c != ';') {
                if ((unsigned char)c >= 0x20)
                    FEntryText.append(QLatin1Char(c));
                continue;
            }
            addFont(g);
        }
        FCachedPage = nullptr;
        return;
    case TDest::ColorTable:
        for (int i = from; i < token.End; ++i) {
            if (data[i] == ';')
                addColor();
        }
        return;
    case TDest::StyleSheet:
        for (int i = from; i < token.End; ++i) {
            if (data[i] != ';' || g.StyleNumber < 0)
                continue;
            TStyleDef def{g.Char, g.CharSet, g.BasedOn};
            if (g.StyleKind == TStyleKind::Paragraph)
                FParaStyles[g.StyleNumber] = def;
            else if (g.StyleKind == TStyleKind::Character)
                FCharStyles[g.StyleNumber] = def;
            g.StyleNumber = -1;
        }
        return;
    default:
        return;
    }
}

void TParser::addFont(const TGroup &entry)
{
    if (entry.FontNumber >= 0 && int(FOut.Fonts.size()) < kMaxTableEntries)
        FOut.Fonts[entry.FontNumber] = TRtfFont{FEntryText.trimmed(), entry.FontCharset};
    FEntryText.clear();
    FCachedPage = nullptr;
}

void TParser::addColor()
{
    std::optional<quint32> color;
    if (FColorParts[0] >= 0 || FColorParts[1] >= 0 || FColorParts[2] >= 0)
        color = quint32(qMax(0, FColorParts[0])) | quint32(qMax(0, FColorParts[1])) << 8
            | quint32(qMax(0, FColorParts[2])) << 16;
    if (int(FOut.Colors.size()) < kMaxTableEntries)
        FOut.Colors.push_back(color);
    FColorParts[0] = FColorParts[1] = FColorParts[2] = -1;
}

int TParser::stateIndex()
{
    const TRtfCharState &state = top().Char;
    if (FLastState >= 0 && FOut.CharStates[size_t(FLastState)] == state)
        return FLastState;
    const auto [it, added] = FStateIndex.emplace(state, int(FOut.CharStates.size()));
    if (added)
        FOut.CharStates.push_back(state);
    FLastState = it->second;
    return FLastState;
}

void TParser::addChars(TRtfSegment::Kind kind, int byteStart, int byteEnd, char16_t a, char16_t b)
{
    const int state = stateIndex();
    const int length = b ? 2 : 1;
    FOut.Text.append(QChar(a));
    if (b)
        FOut.Text.append(QChar(b));
    ++FParaChars;
    if (kind == TRtfSegment::Text && !FOut.Segments.empty()) {
        TRtfSegment &last = FOut.Segments.back();
        if (last.Type == TRtfSegment::Text && last.ByteEnd == byteStart && last.CharState == state) {
            last.TextLength += length;
            last.ByteEnd = byteEnd;
            return;
        }
    }
    TRtfSegment segment;
    segment.TextStart = int(FOut.Text.size()) - length;
    segment.TextLength = length;
    segment.ByteStart = byteStart;
    segment.ByteEnd = byteEnd;
    segment.CharState = state;
    segment.Type = kind;
    segment.AfterBareWord = FBareWordEnd == byteStart;
    FOut.Segments.push_back(segment);
}

void TParser::addMark(TRtfMark::Kind kind, int level)
{
    if (FOut.Marks.size() >= size_t(TRtfReader::kMaxParagraphs))
        FLexer.refuse(QStringLiteral("holds more than %1 paragraphs, cells and rows; such a document is refused")
                        .arg(TRtfReader::kMaxParagraphs));
    TRtfMark mark;
    mark.TextPos = int(FOut.Text.size()) - (kind == TRtfMark::Paragraph ? 1 : 2);
    mark.Type = kind;
    mark.Level = level;
    mark.Para = top().Para;
    mark.ListLabel = std::exchange(FListLabel, QString()).trimmed();
    FOut.Marks.push_back(std::move(mark));
}

void TParser::endParagraph(const TRtfToken &token)
{
    addChars(TRtfSegment::Mark, token.Start, token.End, u'\r');
    addMark(TRtfMark::Paragraph, top().Para.level());
    FParaChars = 0;
}

} // namespace

TCharFormat TRtfContent::format(int charState) const
{
    const TRtfCharState &s = CharStates[size_t(charState)];
    TCharFormat f;
    const auto font = Fonts.find(s.Font >= 0 ? s.Font : DefaultFont);
    if (font != Fonts.end())
        f.Name = font->second.Name;
    f.Size = s.HalfPoints / 2.0;
    f.Bold = s.Bold ? 1 : 0;
    f.Italic = s.Italic ? 1 : 0;
    f.StrikeThrough = s.Strike ? 1 : 0;
    f.Underline = s.Underline;
    const auto colorAt = [this](int index) -> std::optional<quint32> {
        if (index < 0 || index >= int(Colors.size()))
            return std::nullopt;
        return Colors[size_t(index)];
    };
    f.Color = colorAt(s.Color).value_or(WordConst::wdColorAutomatic);
    // \highlight may name any colour; the word processor knows 16, so the
    // nearest one stands for it. A background shading only counts when it
    // is exactly one of them.
    if (s.Highlight > 0) {
        if (const auto c = colorAt(s.Highlight))
            f.HighlightColorIndex = RtfHighlight::indexOf(*c, true);
    } else if (s.Background > 0) {
        if (const auto c = colorAt(s.Background))
            f.HighlightColorIndex = RtfHighlight::indexOf(*c, false);
    }
    return f;
}

TRtfContent TRtfReader::read(const QByteArray &data, const QString &fileName, TStories stories)
{
    if (data.isEmpty())
        throw EWordError(WordConst::ErrBadFile, fileName + QStringLiteral(": the file is empty"));
    if (!data.startsWith("{\\rtf"))
        throw EWordError(WordConst::ErrBadFile,
                         fileName + QStringLiteral(": not an RTF file (it does not start with {\\rtf)"));
    return TParser(data, fileName, stories == TStories::All).run();
}

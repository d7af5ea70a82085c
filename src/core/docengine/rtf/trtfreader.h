#pragma once

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/otherstories.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// Character properties as RTF states them; indexes refer to the font and
// colour tables.
struct TRtfCharState {
    int Font = -1;       // \fN; -1 before any font is chosen
    int HalfPoints = 24; // \fsN
    bool Bold = false;
    bool Italic = false;
    bool Strike = false;
    int Underline = 0;  // the word processor's underline kind
    int Color = 0;      // \cfN
    int Highlight = 0;  // \highlightN, a colour-table index
    int Background = 0; // \chcbpatN or \cbN

    bool operator==(const TRtfCharState &) const = default;
};

enum class TRtfAlign : quint8 { Left, Center, Right, Justify };

struct TRtfParaState {
    TRtfAlign Align = TRtfAlign::Left;
    int LeftTw = 0; // twips
    int RightTw = 0;
    int FirstTw = 0;
    int BeforeTw = 0;
    int AfterTw = 0;
    bool PageBreakBefore = false;
    bool InTable = false;
    int Itap = 0; // table nesting level, 0 outside tables

    int level() const { return Itap > 0 ? Itap : (InTable ? 1 : 0); }
};

// A piece of the main text and the bytes that produce it.
struct TRtfSegment {
    enum Kind : quint8 {
        Text,   // plain bytes, one character each
        Single, // one escape or control word giving one character (\'hh, \uN, \tab...)
        Mark,   // \par, \page, \sect: deleting it joins what it separated
        Cell,   // \cell, \row and their nested forms: never deleted, so tables stay whole
        Virtual // the final paragraph mark the file leaves implicit; no bytes
    };
    int TextStart = 0;
    int TextLength = 0;
    int ByteStart = 0;
    int ByteEnd = 0;   // includes a \uN's fallback characters
    int CharState = 0; // index into TRtfContent::CharStates
    Kind Type = Text;
    // The bytes before ByteStart end a control word with no delimiter, so
    // removing this segment must leave a space to keep the next text apart.
    bool AfterBareWord = false;
};

// Where a paragraph, cell or row of the main text ends.
struct TRtfMark {
    enum Kind : quint8 { Paragraph, Cell, Row };
    int TextPos = 0; // position of the mark's character
    Kind Type = Paragraph;
    int Level = 0; // table nesting of what ends (0: body)
    TRtfParaState Para;
    std::vector<int> CellRight; // Row: each cell's right edge in twips
    QString ListLabel;          // Paragraph: the label a list shows before it
};

struct TRtfFont {
    QString Name;
    int Charset = 0;
};

// What the reader learns from an RTF file: the main text with a map back to
// the bytes, the character states, the tables, and where to add entries.
struct TRtfContent {
    QString Text;
    std::vector<TRtfSegment> Segments; // in text order, covering Text exactly
    std::vector<TRtfCharState> CharStates;
    std::vector<TRtfMark> Marks; // in text order
    std::map<int, TRtfFont> Fonts;
    std::vector<std::optional<quint32>> Colors; // 0x00BBGGRR; empty = automatic
    int DefaultFont = 0;
    int CodePage = 1252;
    int FontTableClose = -1;          // byte offset of the '}' closing \fonttbl, -1 if none
    int ColorTableClose = -1;         // of the '}' closing \colortbl
    bool ColorTableOpenEntry = false; // the last colour entry lacks its ';'
    int HeaderEnd = 0;                // where new tables go when the file has none
    // Where each story after the main one starts in Text (read with
    // TStories::All); empty when Text holds the main story only.
    std::vector<int> StoryStarts;
    std::vector<TStoryKind> StoryKinds; // the kind of each of those stories
    int PaperWidthTw = 11906;
    int MarginLeftTw = 1800;
    int MarginRightTw = 1800;

    // The effective formatting of one character state, as Format() reports it.
    TCharFormat format(int charState) const;
    // The index of the segment that holds the position, or -1 before the first.
    int segmentAt(int pos) const;
};

// Reads RTF. No recursion: groups live on an explicit stack of bounded
// depth, and every step consumes input, so hostile files cost linear time.
class TRtfReader {
public:
    // Groups deeper than this are refused. Real documents stay below a few
    // dozen; the bound keeps the group stack small on hostile files.
    static constexpr int kMaxGroupDepth = 1000;
    // Nested tables deeper than this are read as this deep, so consumers
    // that walk tables recursively stay shallow.
    static constexpr int kMaxTableLevel = 32;
    // Paragraph, cell and row marks beyond this are refused. Each costs about
    // a hundred bytes here and as much again in a build, and "\par" is four
    // bytes of input: this keeps a file of nothing else within 1 GiB, while
    // a document of 20,000 pages holds fewer.
    static constexpr int kMaxParagraphs = 1000000;

    // Throws EWordError(ErrBadFile) naming fileName when the bytes are not
    // RTF or are damaged (truncated, unbalanced, too deep, bad escapes).
    // With TStories::All the header, footer, footnote and text-box
    // (\shptxt, \dptxbxtext) destinations that hold text follow the main
    // text, in file order, each ending with a paragraph mark; their
    // segments point at their own bytes, so edits splice them in place.
    static TRtfContent read(const QByteArray &data, const QString &fileName, TStories stories = TStories::Main);
    // The text of every story besides the main one, comments (\annotation)
    // included, in file order, each with its kind and decoded as the main
    // text is. Throws as read().
    static std::vector<TOtherStory> readOtherStories(const QByteArray &data, const QString &fileName);
};

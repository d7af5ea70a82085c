#pragma once

// The RTF reader's parser, for the files that make it up.
#include "core/docengine/rtf/rtfcontrolwords.h"
#include "core/docengine/rtf/trtfcodepage.h"
#include "core/docengine/rtf/trtflexer.h"
#include "core/docengine/rtf/trtfreader.h"

#include <QHash>

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace RtfRead {

enum class TDest : quint8 {
    Main, // the main text, field results included
    Skip, // anything that is not main text
    FontTable,
    ColorTable,
    StyleSheet,
    DefaultChar,    // \*\defchp: the document's default character properties
    NestTableProps, // nested-table row properties; only \nestrow gives text
    Upr,            // \upr: the ANSI twin of a \*\ud group
    ListText,       // the label a list paragraph shows (\listtext, \pntext)
    Object          // an embedded object in the main text: only its \result is text
};

// Which character properties a style definition sets.
// clang-format off
enum TCharBit : quint32 {
    BitFont = 1, BitSize = 2, BitBold = 4, BitItalic = 8, BitStrike = 16, BitUnderline = 32,
    BitColor = 64, BitHighlight = 128, BitBackground = 256
};
// clang-format on

struct TStyleDef {
    TRtfCharState Char;
    quint32 Set = 0;
    int BasedOn = -1;
};

enum class TStyleKind : quint8 { None, Paragraph, Character, Other };

struct TGroup {
    TRtfCharState Char;
    TRtfParaState Para;
    quint32 CharSet = 0; // inside style definitions: what was set
    TDest Dest = TDest::Main;
    TDest UprParent = TDest::Main;
    bool DestRoot = false; // this group opened its destination
    bool Star = false;     // \* seen: an unknown destination word skips the group
    int Uc = 1;
    int FontNumber = -1; // font table entry being read
    int FontCharset = 0;
    TStyleKind StyleKind = TStyleKind::None; // style definition being read
    int StyleNumber = -1;
    int BasedOn = -1;
    bool Fresh = true;      // no token but \* seen yet: a destination word may follow
    bool StoryRoot = false; // this group opened a story besides the main text
    bool NoStories = false; // inside a destination whose text boxes are copies or none
};

// The pieces of the text being read that belong to one story.
struct TStoryText {
    TStoryKind Kind = TStoryKind::Header;
    QString Text;
    std::vector<TRtfSegment> Segments;
    std::vector<TRtfMark> Marks;
    int ParaChars = 0;
    QString ListLabel;
};

struct TStateHash {
    size_t operator()(const TRtfCharState &s) const noexcept
    {
        return qHashMulti(0, s.Font, s.HalfPoints, s.Bold, s.Italic, s.Strike, s.Underline, s.Color, s.Highlight,
                          s.Background);
    }
};

class TParser {
public:
    // allStories: the stories that are filled follow the main text; comments
    // too, with them.
    TParser(const QByteArray &data, const QString &fileName, bool allStories, bool comments = false)
        : FLexer(data, fileName),
          FRowDefs(TRtfReader::kMaxTableLevel + 1),
          FAllStories(allStories),
          FComments(allStories && comments)
    {
    }

    TRtfContent run();

private:
    TGroup &top() { return FStack.back(); }
    void openGroup(const TRtfToken &token);
    void closeGroup(const TRtfToken &token);
    void word(const TRtfToken &token);
    // The groups of control words, as TOp orders them.
    void destinationWord(TGroup &g, TOp op);
    void textWord(const TRtfToken &token, TGroup &g, const TWordInfo &info);
    void characterWord(const TRtfToken &token, TGroup &g, const TWordInfo &info);
    void paragraphWord(const TRtfToken &token, TGroup &g, TOp op);
    void documentWord(const TRtfToken &token, TGroup &g, TOp op);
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
    std::optional<TStoryKind> startsStory(const TRtfToken &token, const TGroup &group, bool fresh) const;
    bool opensStory(const TRtfToken &token, TGroup &group, bool fresh);
    void openStory(TStoryKind kind);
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
    int FSkip = 0;                          // \uN fallback characters still to skip
    int FSkipSegment = -1;                  // the segment those characters belong to
    int FBareWordEnd = -1;                  // end of the last control word that had no delimiter
    int FParaChars = 0;                     // characters since the last paragraph mark
    bool FHeaderOpen = true;                // still in the control words right after \rtf1
    QString FEntryText;                     // font name being read
    QString FListLabel;                     // list label of the paragraph being read
    int FColorParts[3] = {-1, -1, -1};
    int FCachedFont = -2;
    bool FDone = false; // the document's outermost group has closed
    const TRtfCodePage *FCachedPage = nullptr;
    bool FAllStories = false;
    bool FComments = false;
    bool FInStory = false;                      // FOut's text pieces are a story's now
    TStoryKind FStoryKind = TStoryKind::Header; // of the story being read
    TStoryText FMainText;                       // the main text's pieces meanwhile
    std::vector<TStoryText> FStories;           // finished stories, in file order
};

} // namespace RtfRead

/*
 * Reads RTF into a TRtfContent in one loop, run(), that hands each lexer token to a group, word,
 * symbol, hex or text handler. The handlers keep a stack of TGroup states, and the top group's
 * Dest decides whether bytes become main text, font, colour or style table entries, or list
 * labels. addChars appends characters to FOut.Text with segments that map them back to byte ranges
 * and to an interned character state, and addMark records where paragraphs end. A story such as a
 * header is read into FOut while the main text waits in FMainText; closeStory swaps the two back,
 * and appendStories puts the kept stories after the main text. TRtfReader checks the head of the
 * file and then runs the parser.
 */
#include "core/docengine/rtf/trtfreader.h"

#include "core/docengine/editbatch.h"
#include "core/docengine/highlightcolors.h"
#include "core/docengine/idocumentbackend.h"
#include "core/docengine/rtf/rtfparser.h"
#include "core/docengine/rtf/rtfstorydestinations.h"

#include <algorithm>
#include <string_view>

namespace RtfRead {

namespace {

// Font and colour tables larger than this are cut: the word processor's own
// limits are far lower, and hostile files must not grow memory without end.
constexpr int kMaxTableEntries = 32767;
// Steps followed along a \sbasedon chain (which hostile files make circular).
constexpr int kMaxStyleChain = 32;

// An empty run also counts as padding.
bool isPadding(const TRtfToken &token)
{
    for (int i = 0; i < token.Size; ++i)
        if (token.Data[i] != ' ' && token.Data[i] != '\t' && token.Data[i] != '\0')
            return false;
    return true;
}

} // namespace

TRtfContent TParser::run()
{
    for (;;) {
        const TRtfToken token = FLexer.next();
        if (token.Type == TRtfToken::EndOfData)
            break;
        // FDone is set once the group that opened the document closes.
        if (FDone) {
            // Producers pad files with blanks or NULs; anything else after the
            // document's last brace means the braces do not balance.
            if (token.Type == TRtfToken::TextRun && isPadding(token))
                continue;
            FLexer.failAt(token.Start,
                          QStringLiteral("unbalanced braces: there is content after "
                                         "the '}' that closes the document"));
        }
        if (FSkip > 0 && consumeFallback(token))
            continue;
        switch (token.Type) {
        case TRtfToken::OpenGroup: openGroup(token); break;
        case TRtfToken::CloseGroup: closeGroup(token); break;
        case TRtfToken::ControlWord: word(token); break;
        case TRtfToken::ControlSymbol: symbol(token); break;
        case TRtfToken::HexByte: hex(token); break;
        case TRtfToken::TextRun: text(token, token.Start); break;
        case TRtfToken::EndOfData: break;
        }
        // The document's first brace also read its \rtf word, which set this.
        const bool openedDocument = token.Type == TRtfToken::OpenGroup && FStack.size() == 1;
        // FBareWordEnd keeps the end of the last token only when that token was a control word
        // without a delimiting space, so the next segment can record AfterBareWord. Any other
        // token resets it to -1.
        if (!openedDocument)
            FBareWordEnd = (token.Type == TRtfToken::ControlWord && !token.Delimited) ? token.End : -1;
    }
    // For example "{\rtf1 {\b x}" ends with one group open.
    if (!FStack.empty())
        FLexer.fail(QStringLiteral("the file is truncated: %1 group(s) are not closed").arg(FStack.size()));
    // Stories go after the main text, so the main text keeps offset 0 and StoryStarts only grows.
    appendStories();
    return std::move(FOut);
}

// The kind of story the word opens here, if it opens one. Comments are
// never filled, so they stay out of the text unless asked for.
std::optional<TStoryKind> TParser::startsStory(const TRtfToken &token, const TGroup &group, bool fresh) const
{
    // Stories do not nest (FInStory), open only on the first word of a group (fresh) and never at
    // document level, where the stack size is 1.
    if (!FAllStories || !fresh || FInStory || group.NoStories || FStack.size() <= 1)
        return std::nullopt;
    const auto kind = RtfStoryKindOf(std::string_view(token.Data, size_t(token.Size)));
    return kind == TStoryKind::Comment && !FComments ? std::nullopt : kind;
}

// Whether the word opens a story, which it then does; inside a destination
// that holds no stories, none opens from then on.
bool TParser::opensStory(const TRtfToken &token, TGroup &group, bool fresh)
{
    if (!FAllStories || !fresh)
        return false;
    if (const auto kind = startsStory(token, group, fresh)) {
        openStory(*kind);
        return true;
    }
    // openGroup copies the parent's state, so groups nested here inherit NoStories.
    if (IsRtfStorylessDestination(std::string_view(token.Data, size_t(token.Size))))
        group.NoStories = true;
    return false;
}

// The story's text goes into FOut while it is read, the main text's waits.
void TParser::openStory(TStoryKind kind)
{
    TGroup &g = top();
    // Marking the group StoryRoot makes closeGroup call closeStory when this group's '}' arrives.
    g.StoryRoot = true;
    g.Dest = TDest::Main;
    // A new story: its paragraphs are in no table of the main text.
    g.Para = TRtfParaState();
    FInStory = true;
    FStoryKind = kind;
    // After closeStory, FMainText is empty. The swaps park the main text there and leave FOut with
    // empty buffers, so addChars and addMark write the story from position 0 without knowing about
    // it.
    std::swap(FMainText.Text, FOut.Text);
    std::swap(FMainText.Segments, FOut.Segments);
    std::swap(FMainText.Marks, FOut.Marks);
    std::swap(FMainText.ParaChars, FParaChars);
    std::swap(FMainText.ListLabel, FListLabel);
    // A pending fallback skip must not extend a segment index that belongs to the other buffer.
    FSkipSegment = -1;
}

void TParser::closeStory(const TGroup &closing, const TRtfToken &token)
{
    // Like the document, a story shows a paragraph mark after its last paragraph.
    if (!FOut.Text.isEmpty() && FOut.Text.back() != QLatin1Char('\r')) {
        // The closed group is pushed back for a moment so that top(), used by addChars and
        // addMark, gives the story's own character and paragraph state.
        FStack.push_back(closing);
        addChars(TRtfSegment::Virtual, token.Start, token.Start, u'\r');
        addMark(TRtfMark::Paragraph, closing.Para.level());
        FStack.pop_back();
    }
    TStoryText story;
    story.Kind = FStoryKind;
    // Each exchange moves the story out of FOut and puts the main text back in one step.
    story.Text = std::exchange(FOut.Text, std::move(FMainText.Text));
    story.Segments = std::exchange(FOut.Segments, std::move(FMainText.Segments));
    story.Marks = std::exchange(FOut.Marks, std::move(FMainText.Marks));
    FParaChars = FMainText.ParaChars;
    FListLabel = std::move(FMainText.ListLabel);
    FMainText = TStoryText();
    FSkipSegment = -1;
    FInStory = false;
    // Stories that IsBlankStory reports as blank are dropped and get no StoryStarts entry.
    if (!IsBlankStory(story.Text))
        FStories.push_back(std::move(story));
}

void TParser::appendStories()
{
    for (TStoryText &story : FStories) {
        // For example, with 100 main characters a 10-character story starts at 100, its segments
        // and marks move up by 100, and the next story starts at 110. Byte offsets are left
        // unchanged.
        const int offset = int(FOut.Text.size());
        FOut.StoryStarts.push_back(offset);
        FOut.StoryKinds.push_back(story.Kind);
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
        // For example, with FSkip 1 and the run "?abc", one byte is skipped and "abc" is read as
        // text from Start + 1.
        const int used = qMin(FSkip, token.Size);
        FSkip -= used;
        extend(token.Start + used);
        // The caller continues before its own update of FBareWordEnd, so the update is done here.
        FBareWordEnd = -1;
        if (used < token.Size)
            text(token, token.Start + used);
        return true;
    }
    case TRtfToken::HexByte:
    case TRtfToken::ControlSymbol:
    case TRtfToken::ControlWord:
        --FSkip;
        // A \bin inside the fallback counts as one character, and its payload is skipped so that
        // the lexer never reads it as RTF.
        if (token.is("bin"))
            FLexer.skipBinary(token.HasParam ? token.Param : 0);
        extend(FLexer.position());
        FBareWordEnd = -1;
        return true;
    default: FSkip = 0; return false;
    }
}

void TParser::openGroup(const TRtfToken &token)
{
    // The bound also covers the document group itself.
    if (int(FStack.size()) >= TRtfReader::kMaxGroupDepth)
        FLexer.failAt(token.Start,
                      QStringLiteral("groups are nested more than %1 deep").arg(TRtfReader::kMaxGroupDepth));
    // The document's first brace pushes the root group and pulls the next token at once: it must
    // be \rtf, whose end becomes HeaderEnd.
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
    // A new group inherits a copy of its parent's state and resets only the flags that belong to
    // the group itself.
    TGroup group = top();
    group.DestRoot = false;
    group.Star = false;
    group.Fresh = true;
    group.StoryRoot = false;
    // A style sheet entry starts with no kind, no number and no base until its own words set them.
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
    // A copy is needed because top() would refer to the popped element.
    const TGroup closing = top();
    FStack.pop_back();
    if (closing.StoryRoot)
        closeStory(closing, token);
    // A font entry whose '}' arrives before any ';' is still added. After a ';', addFont has
    // cleared FEntryText, so the same entry is not added twice.
    if (closing.Dest == TDest::FontTable && !closing.DestRoot && closing.FontNumber >= 0
        && !FEntryText.trimmed().isEmpty()) {
        addFont(closing);
    }
    if (closing.DestRoot) {
        switch (closing.Dest) {
        case TDest::FontTable: FOut.FontTableClose = token.Start; break;
        case TDest::ColorTable:
            FOut.ColorTableClose = token.Start;
            // Components read without a final ';' still make an entry, and ColorTableOpenEntry
            // records that the ';' is missing.
            if (FColorParts[0] >= 0 || FColorParts[1] >= 0 || FColorParts[2] >= 0) {
                FOut.ColorTableOpenEntry = true;
                addColor();
            }
            break;
        case TDest::DefaultChar:
            FDefaultChar = closing.Char;
            // Default character properties without a font take the document's default font. At
            // document level they replace the current state at once.
            if (FDefaultChar.Font < 0)
                FDefaultChar.Font = FOut.DefaultFont;
            if (FStack.size() == 1)
                top().Char = FDefaultChar;
            break;
        default: break;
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
    // CharSet records which properties a group sets itself. Style definitions keep it as their Set
    // mask, so applyStyle copies only those properties.
    top().CharSet |= bit;
}

int TParser::rowLevel()
{
    // Inside \nesttableprops, the level comes from the paragraph state, bounded to
    // 2..kMaxTableLevel. Elsewhere a row is level 1.
    if (top().Dest == TDest::NestTableProps)
        return qBound(2, top().Para.level(), TRtfReader::kMaxTableLevel);
    return 1;
}

void TParser::applyStyle(const std::map<int, TStyleDef> &styles, int number)
{
    std::vector<const TStyleDef *> chain;
    // The walk follows BasedOn until a style is missing, the number is negative, a style names
    // itself or 32 steps are taken, which also cuts longer cycles.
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
    // Styles are applied from the base to the named style, so derived settings win. For example,
    // with 3 based on 1 based on 0, the chain is [3, 1, 0] and is applied as 0, 1, 3.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TStyleDef &s = **it;
        if (s.Set & BitFont)
            c.Font = s.Char.Font;
        if (s.Set & BitSize)
            c.HalfPoints = s.Char.HalfPoints;
        if (s.Set & BitBold)
            c.Bold = s.Char.Bold;
        if (s.Set & BitItalic)
            c.Italic = s.Char.Italic;
        if (s.Set & BitStrike)
            c.Strike = s.Char.Strike;
        if (s.Set & BitUnderline)
            c.Underline = s.Char.Underline;
        if (s.Set & BitColor)
            c.Color = s.Char.Color;
        if (s.Set & BitHighlight)
            c.Highlight = s.Char.Highlight;
        if (s.Set & BitBackground)
            c.Background = s.Char.Background;
    }
}

void TParser::symbol(const TRtfToken &token)
{
    TGroup &g = top();
    // Any content at document level ends the header.
    if (FStack.size() == 1)
        FHeaderOpen = false;
    // Star stays on the group for the token that follows. That token clears it unless it is
    // another \*.
    if (token.Symbol == '*') {
        g.Star = true;
        return;
    }
    g.Star = false;
    g.Fresh = false;
    char16_t ch = 0;
    switch (token.Symbol) {
    case '\\':
    case '{':
    case '}': ch = char16_t(token.Symbol); break;
    // \~ becomes U+00A0, and \- and \_ become 0x1F and 0x1E, each as one Single segment.
    case '~': ch = 0xA0; break;
    case '-': ch = 0x1F; break;
    case '_': ch = 0x1E; break;
    case '\n':
        if (g.Dest == TDest::Main)
            endParagraph(token);
        return;
    // Other control symbols add nothing.
    default: return;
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
        // Font names are decoded with the code page of the entry's charset. When forCharset gives
        // 0, the document's code page is used.
        const int page = TRtfCodePage::forCharset(g.FontCharset);
        FEntryText.append(QChar(TRtfCodePage::get(page ? page : FOut.CodePage).toUnicode((unsigned char)token.Param)));
        return;
    }
    if (g.Dest == TDest::ListText) {
        FListLabel.append(QChar(codePage().toUnicode((unsigned char)token.Param)));
        return;
    }
    if (g.Dest != TDest::Main)
        return;
    const char16_t ch = codePage().toUnicode((unsigned char)token.Param);
    // Control characters from escapes are dropped, except tab.
    if (ch >= 0x20 || ch == u'\t')
        addChars(TRtfSegment::Single, token.Start, token.End, ch);
}

const TRtfCodePage &TParser::codePage()
{
    const int font = top().Char.Font;
    // The page is cached per font number. Changes to the font table clear FCachedPage so that the
    // cache is rebuilt.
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
    // data is rebased so that data[i] is the byte at file offset i. The from argument is an
    // absolute offset (consumeFallback passes Start + used).
    const char *data = token.Data - token.Start;
    switch (g.Dest) {
    case TDest::Main: {
        const TRtfCodePage &page = codePage();
        for (int i = from; i < token.End; ++i) {
            const unsigned char b = (unsigned char)data[i];
            // Each byte becomes one Text character, and addChars merges neighbouring bytes into
            // one segment. Control bytes other than tab are dropped, which leaves a gap in the
            // bytes.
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
            // Each ';' ends a font entry. Name bytes are taken one by one as Latin-1, except
            // control bytes.
            if (c != ';') {
                if ((unsigned char)c >= 0x20)
                    FEntryText.append(QLatin1Char(c));
                continue;
            }
            addFont(g);
        }
        // addFont may have changed Fonts, so the cached page is dropped.
        FCachedPage = nullptr;
        return;
    case TDest::ColorTable:
        for (int i = from; i < token.End; ++i) {
            // Each ';' ends a colour entry made from FColorParts; other bytes are ignored.
            if (data[i] == ';')
                addColor();
        }
        return;
    case TDest::StyleSheet:
        for (int i = from; i < token.End; ++i) {
            // A ';' with no style number is ignored. Resetting StyleNumber after each store keeps
            // a second ';' from storing the entry again.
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
    default: return;
    }
}

void TParser::addFont(const TGroup &entry)
{
    // Fonts beyond kMaxTableEntries are dropped, and a repeated number replaces the earlier entry.
    // The name buffer is cleared in every case.
    if (entry.FontNumber >= 0 && int(FOut.Fonts.size()) < kMaxTableEntries)
        FOut.Fonts[entry.FontNumber] = TRtfFont{FEntryText.trimmed(), entry.FontCharset};
    FEntryText.clear();
    FCachedPage = nullptr;
}

void TParser::addColor()
{
    std::optional<quint32> color;
    // An entry without components is automatic (nullopt), and missing components count as 0. For
    // example, red 255, green 128 and blue 0 give 0x0080FF.
    if (FColorParts[0] >= 0 || FColorParts[1] >= 0 || FColorParts[2] >= 0)
        color = quint32(qMax(0, FColorParts[0])) | quint32(qMax(0, FColorParts[1])) << 8
            | quint32(qMax(0, FColorParts[2])) << 16;
    // Beyond the cap, the entry is not stored but the parts are still reset for the next one.
    if (int(FOut.Colors.size()) < kMaxTableEntries)
        FOut.Colors.push_back(color);
    FColorParts[0] = FColorParts[1] = FColorParts[2] = -1;
}

int TParser::stateIndex()
{
    const TRtfCharState &state = top().Char;
    // A run of characters in the same state takes the fast path. Otherwise FStateIndex interns the
    // state, so equal states share one index.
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
    // A non-zero second character appends two characters, which belong to one segment.
    const int length = b ? 2 : 1;
    FOut.Text.append(QChar(a));
    if (b)
        FOut.Text.append(QChar(b));
    // FParaChars counts calls, not UTF-16 units.
    ++FParaChars;
    if (kind == TRtfSegment::Text && !FOut.Segments.empty()) {
        TRtfSegment &last = FOut.Segments.back();
        // Text characters join the last segment only when their bytes directly follow it and their
        // state matches. For example, "abc" at bytes 10..13 becomes one segment of length 3, while
        // a control word in between or a change of state starts a new segment.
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
    // The segment records whether its bytes start right after a control word that has no
    // delimiter.
    segment.AfterBareWord = FBareWordEnd == byteStart;
    FOut.Segments.push_back(segment);
}

void TParser::addMark(TRtfMark::Kind kind, int level)
{
    // The cap counts marks of every kind and applies to the main text and each story separately.
    if (FOut.Marks.size() >= size_t(TRtfReader::kMaxParagraphs))
        FLexer.refuse(QStringLiteral("holds more than %1 paragraphs, cells and rows; such a document is refused")
                          .arg(TRtfReader::kMaxParagraphs));
    TRtfMark mark;
    // A paragraph mark is the last character. Cell and row marks point two characters before the
    // end.
    mark.TextPos = int(FOut.Text.size()) - (kind == TRtfMark::Paragraph ? 1 : 2);
    mark.Type = kind;
    mark.Level = level;
    mark.Para = top().Para;
    // The list label collected since the previous mark goes to this mark and is then reset.
    mark.ListLabel = std::exchange(FListLabel, QString()).trimmed();
    FOut.Marks.push_back(std::move(mark));
}

void TParser::endParagraph(const TRtfToken &token)
{
    addChars(TRtfSegment::Mark, token.Start, token.End, u'\r');
    addMark(TRtfMark::Paragraph, top().Para.level());
    // FParaChars counts the characters of the paragraph under way, so it restarts at each
    // paragraph end.
    FParaChars = 0;
}

} // namespace RtfRead

TCharFormat TRtfContent::format(int charState) const
{
    const TRtfCharState &s = CharStates[size_t(charState)];
    TCharFormat f;
    // Font -1 means the default font. An unknown font number leaves Name at its default.
    const auto font = Fonts.find(s.Font >= 0 ? s.Font : DefaultFont);
    if (font != Fonts.end())
        f.Name = font->second.Name;
    // For example, 24 half-points give 12.0.
    f.Size = s.HalfPoints / 2.0;
    f.Bold = s.Bold ? 1 : 0;
    f.Italic = s.Italic ? 1 : 0;
    f.StrikeThrough = s.Strike ? 1 : 0;
    f.Underline = s.Underline;
    // An index outside the table and an automatic entry both give nullopt.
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
            f.HighlightColorIndex = nearestHighlightIndex(*c);
    } else if (s.Background > 0) {
        if (const auto c = colorAt(s.Background))
            f.HighlightColorIndex = exactHighlightIndex(*c);
    }
    return f;
}

namespace {

void checkHead(const QByteArray &data, const QString &fileName)
{
    // These checks come before the parser is built, so an empty or non-RTF file gets a plain
    // message without a byte offset.
    if (data.isEmpty())
        throw EWordError(WordConst::ErrBadFile, fileName + QStringLiteral(": the file is empty"));
    if (!data.startsWith("{\\rtf"))
        throw EWordError(WordConst::ErrBadFile,
                         fileName + QStringLiteral(": not an RTF file (it does not start with {\\rtf)"));
}

} // namespace

int TRtfContent::segmentAt(int pos) const
{
    // upper_bound finds the first segment that starts after pos, so the segment before it holds
    // pos. For example, with starts 0, 3 and 7, pos 5 gives index 1. With no segments, or with pos
    // before the first start, the result is -1.
    const auto it = std::upper_bound(Segments.begin(), Segments.end(), pos,
                                     [](int p, const TRtfSegment &s) { return p < s.TextStart; });
    return int(it - Segments.begin()) - 1;
}

TRtfContent TRtfReader::read(const QByteArray &data, const QString &fileName, TStories stories)
{
    checkHead(data, fileName);
    // TStories::All makes the parser read every story besides the main text.
    return RtfRead::TParser(data, fileName, stories == TStories::All).run();
}

std::vector<TOtherStory> TRtfReader::readOtherStories(const QByteArray &data, const QString &fileName)
{
    checkHead(data, fileName);
    const TRtfContent content = RtfRead::TParser(data, fileName, true, true).run();
    std::vector<TOtherStory> stories;
    // Each story runs from its start to the next story's start or to the end of Text. The main
    // text before the first start is discarded, so a file with no other stories gives an empty
    // vector.
    for (size_t i = 0; i < content.StoryStarts.size(); ++i) {
        const int start = content.StoryStarts[i];
        const int end = i + 1 < content.StoryStarts.size() ? content.StoryStarts[i + 1] : int(content.Text.size());
        stories.push_back({content.StoryKinds[i], content.Text.mid(start, end - start)});
    }
    return stories;
}

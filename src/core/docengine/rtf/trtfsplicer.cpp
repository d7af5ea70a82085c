/*
 * Turns a batch of edits into byte splices over the RTF source and applies them. For each edit,
 * splicesFor has formatWords build the control words for its format change, drawing font and
 * colour numbers from one TTableAdditions shared by the whole batch. textSplices or formatSplices
 * then turns the covered segments into splices, numbered by one running order counter. Once every
 * edit is done, the table additions become splices of their own. splicedBytes sorts all splices by
 * start and order, copies the original bytes between them and refuses any that overlap.
 */
#include "core/docengine/rtf/trtfsplicer.h"

#include "core/docengine/highlightcolors.h"
#include "core/docengine/rtf/rtfwriter.h"

#include <algorithm>
#include <limits>

namespace {

using TSplice = TRtfSplicer::TSplice;

const char *underlineWord(int kind)
{
    switch (kind) {
    case 0: return "\\ulnone";
    case 2: return "\\ulw";
    case 3: return "\\uldb";
    case 4: return "\\uld";
    case 6: return "\\ulth";
    case 7: return "\\uldash";
    case 9: return "\\uldashd";
    case 10: return "\\uldashdd";
    case 11: return "\\ulwave";
    default: return "\\ul";
    }
}

// Font and colour entries that a batch of edits needs, found in the
// document's tables or added to them.
class TTableAdditions {
public:
    // New fonts never take the default font's number, which text without
    // a font of its own refers to even when the table lacks it.
    explicit TTableAdditions(const TRtfContent &content) : FContent(content)
    {
        // Starts past the default font. With DefaultFont 5 and fonts up to 3 this gives 6, and
        // with fonts up to 9 it gives 10; qint64 keeps the +1 from overflowing at the int maximum.
        qint64 next = qMax(0, content.DefaultFont) + qint64(1);
        if (!content.Fonts.empty())
            next = qMax(next, qint64(content.Fonts.rbegin()->first) + 1);
        FNextFont = next;
    }

    // Looks for an exact name, then a case-insensitive match, then fonts already added in this
    // batch, so a name asked for twice gets one number.
    int font(const QString &name)
    {
        for (const auto &[number, font] : FContent.Fonts)
            if (font.Name == name)
                return number;
        for (const auto &[number, font] : FContent.Fonts)
            if (font.Name.compare(name, Qt::CaseInsensitive) == 0)
                return number;
        for (const auto &[added, number] : FNewFonts)
            if (added == name)
                return number;
        // Once FNextFont passes the int maximum it stops counting, and every further new font
        // takes the lowest free number.
        const int number = FNextFont <= std::numeric_limits<int>::max() ? int(FNextFont++) : freeFontNumber();
        FNewFonts.emplace_back(name, number);
        return number;
    }

    int color(quint32 rgb)
    {
        // Only the low 24 bits count, so colours that differ above them share one entry.
        rgb &= 0xFFFFFF;
        for (size_t i = 0; i < FContent.Colors.size(); ++i)
            if (FContent.Colors[i] == rgb)
                return int(i);
        // New colours are numbered after the existing table. Without a table, the new one begins
        // with an empty entry 0 (see addSplices), so its first colour is 1.
        const int base = FContent.ColorTableClose >= 0 ? int(FContent.Colors.size()) : 1;
        for (size_t i = 0; i < FNewColors.size(); ++i)
            if (FNewColors[i] == rgb)
                return base + int(i);
        FNewColors.push_back(rgb);
        return base + int(FNewColors.size()) - 1;
    }

    // Runs once after all edits, so each table gets at most one splice. Orders -2 and -1 sort
    // these before any edit's splice at the same byte, with fonts before colours.
    void addSplices(std::vector<TSplice> &splices) const
    {
        QByteArray fonts;
        for (const auto &[name, number] : FNewFonts)
            fonts += "{\\f" + QByteArray::number(number) + "\\fnil\\fcharset0 " + RtfFontName(name) + ";}";
        QByteArray colors;
        for (const quint32 rgb : FNewColors)
            colors += "\\red" + QByteArray::number(rgb & 0xFF) + "\\green" + QByteArray::number((rgb >> 8) & 0xFF)
                + "\\blue" + QByteArray::number((rgb >> 16) & 0xFF) + ';';
        int newTablesAt = FContent.HeaderEnd;
        if (!fonts.isEmpty()) {
            // Entries go just before the existing table's closing brace; without a table, a whole
            // new one goes at HeaderEnd.
            if (FContent.FontTableClose >= 0)
                splices.push_back({FContent.FontTableClose, FContent.FontTableClose, fonts, -2});
            else
                splices.push_back({newTablesAt, newTablesAt, "{\\fonttbl" + fonts + '}', -2});
        }
        if (!colors.isEmpty()) {
            if (FContent.ColorTableClose >= 0) {
                // When ColorTableOpenEntry is set, a ';' goes before the new entries so the first
                // of them stands apart from the last old one.
                if (FContent.ColorTableOpenEntry)
                    colors.prepend(';');
                splices.push_back({FContent.ColorTableClose, FContent.ColorTableClose, colors, -1});
            } else {
                // A new colour table follows the font table's closing brace. When the font table
                // is also new, both go at HeaderEnd and the lower Order keeps fonts first.
                if (FContent.FontTableClose >= 0)
                    newTablesAt = FContent.FontTableClose + 1;
                splices.push_back({newTablesAt, newTablesAt, "{\\colortbl;" + colors + '}', -1});
            }
        }
    }

private:
    const TRtfContent &FContent;
    // Numbers past the table's highest run out at the top of int (a
    // \\deff near 2^31): then the lowest free number is taken.
    int freeFontNumber() const
    {
        for (int n = 0;; ++n) {
            const bool taken = n == FContent.DefaultFont || FContent.Fonts.count(n) > 0
                || std::any_of(FNewFonts.cbegin(), FNewFonts.cend(), [n](const auto &f) { return f.second == n; });
            if (!taken)
                return n;
        }
    }

    // qint64 so it can pass the int maximum; font() checks it before narrowing.
    qint64 FNextFont;
    std::vector<std::pair<QString, int>> FNewFonts;
    std::vector<quint32> FNewColors;
};

// Emits words only for the properties the change sets, plus a trailing space so following text is
// not read into the last word; it returns empty when nothing is set.
QByteArray formatWords(const TFormatChange &change, TTableAdditions &tables)
{
    QByteArray words;
    if (change.Name && !change.Name->isEmpty())
        words += "\\f" + QByteArray::number(tables.font(*change.Name));
    if (change.Size && *change.Size > 0)
        words += "\\fs" + QByteArray::number(qBound(2, qRound(*change.Size * 2), 3276));
    if (change.Bold)
        words += *change.Bold ? "\\b" : "\\b0";
    if (change.Italic)
        words += *change.Italic ? "\\i" : "\\i0";
    if (change.StrikeThrough)
        words += *change.StrikeThrough ? "\\strike" : "\\strike0\\striked0";
    if (change.Underline)
        words += underlineWord(*change.Underline);
    if (change.Color) {
        // Any value at or above wdColorAutomatic becomes the automatic colour, \\cf0.
        if (*change.Color >= WordConst::wdColorAutomatic)
            words += "\\cf0";
        else
            words += "\\cf" + QByteArray::number(tables.color(*change.Color));
    }
    if (change.HighlightColorIndex) {
        const int index = *change.HighlightColorIndex;
        // A shading would read back as a highlight: clear it with the highlight.
        if (index >= 1 && index <= 16)
            words += "\\highlight" + QByteArray::number(tables.color(highlightByIndex(index)->Color));
        else
            words += "\\highlight0\\chcbpat0";
    }
    if (!words.isEmpty())
        words += ' ';
    return words;
}

bool hasNonAscii(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
}

// The bytes of a segment that the edit's span covers: part of a text
// segment, or the whole of any other.
std::pair<int, int> bytesWithin(const TRtfSegment &s, const TEdit &edit)
{
    // Text segments map characters to bytes one to one. With TextStart 10, ByteStart 200 and
    // length 5, an edit over 12..20 covers bytes 202..205.
    if (s.Type != TRtfSegment::Text)
        return std::pair<int, int>(s.ByteStart, s.ByteEnd);
    return std::pair<int, int>(s.ByteStart + qMax(0, edit.Start - s.TextStart),
                               s.ByteStart + qMin(s.TextLength, edit.End - s.TextStart));
}

// A change of formatting alone. Each piece of text is wrapped in a group of
// its own, so the change cannot reach past the span whatever groups
// surround it.
void formatSplices(const std::vector<TRtfSegment> &segments, const TEdit &edit, int first, const QByteArray &words,
                   std::vector<TSplice> &splices, int &order)
{
    if (words.isEmpty())
        return;
    // A negative wrapStart means no run is open. A run grows while byte ranges meet end to start,
    // and it is closed by a gap or by a segment that is neither Text nor Single.
    int wrapStart = -1;
    int wrapEnd = -1;
    auto flush = [&] {
        if (wrapStart < 0)
            return;
        splices.push_back({wrapStart, wrapStart, '{' + words, order++});
        splices.push_back({wrapEnd, wrapEnd, "}", order++});
        wrapStart = -1;
    };
    // Stops at the first segment that starts at or after the edit's end.
    for (int i = first; i < int(segments.size()) && segments[size_t(i)].TextStart < edit.End; ++i) {
        const TRtfSegment &s = segments[size_t(i)];
        if (s.Type != TRtfSegment::Text && s.Type != TRtfSegment::Single) {
            flush();
            continue;
        }
        const auto [from, to] = bytesWithin(s, edit);
        // Segments the span does not reach are skipped without closing the run.
        if (from >= to)
            continue;
        if (wrapStart >= 0 && wrapEnd != from)
            flush();
        if (wrapStart < 0)
            wrapStart = from;
        wrapEnd = to;
    }
    flush();
}

// New text in place of the span's.
void textSplices(const std::vector<TRtfSegment> &segments, int length, const TEdit &edit, int first,
                 const QByteArray &words, std::vector<TSplice> &splices, int &order)
{
    // The new text goes in at the first character's place, so it keeps
    // every property of that character that the edit does not set.
    const TRtfSegment &anchor = segments[size_t(first)];
    // At or past the end of the text, the new text goes after the anchor, the last character's
    // segment. Inside a text segment it goes at the character's byte; otherwise it goes before the
    // segment.
    int insertAt = anchor.ByteStart;
    if (edit.Start >= length)
        insertAt = anchor.ByteEnd;
    else if (anchor.Type == TRtfSegment::Text)
        insertAt += edit.Start - anchor.TextStart;
    QByteArray group;
    // Empty new text makes no group, so the edit only deletes.
    if (!edit.Text->isEmpty()) {
        group = '{' + words;
        if (hasNonAscii(*edit.Text))
            group += "\\uc1 ";
        group += RtfEscapeText(*edit.Text) + '}';
    }

    // Remove the span's characters, keeping braces and properties so the
    // groups around it stay balanced and later text keeps its look.
    std::vector<TSplice> removals;
    for (int i = first; i < int(segments.size()) && segments[size_t(i)].TextStart < edit.End; ++i) {
        const TRtfSegment &s = segments[size_t(i)];
        // Cell and Virtual segments are never removed.
        if (s.Type == TRtfSegment::Cell || s.Type == TRtfSegment::Virtual)
            continue;
        const auto [from, to] = bytesWithin(s, edit);
        if (from >= to)
            continue;
        // Touching ranges merge: removals of bytes 5..8 and 8..12 become one of 5..12.
        if (!removals.empty() && removals.back().End == from) {
            removals.back().End = to;
            continue;
        }
        // A removal that starts a segment following a bare word leaves a space, so that word does
        // not run into the text after it.
        const bool keepApart = s.AfterBareWord && from == s.ByteStart;
        removals.push_back({from, to, keepApart ? QByteArray(" ") : QByteArray(), 0});
    }
    // When the first removal starts where the text goes in, the group takes the removed bytes'
    // place in the same splice.
    if (!removals.empty() && removals.front().Start == insertAt) {
        if (!group.isEmpty())
            removals.front().Bytes = group;
    } else if (!group.isEmpty()) {
        splices.push_back({insertAt, insertAt, group, order++});
    }
    for (TSplice &removal : removals) {
        // Removals are numbered after the insert, so at a shared byte the new text comes first.
        removal.Order = order++;
        splices.push_back(std::move(removal));
    }
}

} // namespace

// Edits are taken in the given order under one counter, so splices at the same byte keep that
// order across edits.
std::vector<TRtfSplicer::TSplice> TRtfSplicer::splicesFor(const std::vector<const TEdit *> &edits) const
{
    const TRtfContent &content = FContent;
    const int length = int(content.Text.size());
    TTableAdditions tables(content);
    std::vector<TSplice> splices;
    int order = 0;
    for (const TEdit *edit : edits) {
        const QByteArray words = formatWords(edit->Format, tables);
        // An edit at or past the end maps to the last character's segment; when segmentAt gives a
        // negative index, the edit is skipped.
        const int first = content.segmentAt(qMin(edit->Start, length - 1));
        if (first < 0)
            continue;
        if (edit->Text)
            textSplices(content.Segments, length, *edit, first, words, splices, order);
        else
            formatSplices(content.Segments, *edit, first, words, splices, order);
    }
    // Table splices are added last, once every font and colour of the batch is known.
    tables.addSplices(splices);
    return splices;
}

QByteArray TRtfSplicer::splicedBytes(std::vector<TSplice> splices) const
{
    const QByteArray &data = FData;
    // Sorted by start, then by order; a splice that begins before the previous one's end is an
    // overlap.
    std::sort(splices.begin(), splices.end(), [](const TSplice &a, const TSplice &b) {
        return a.Start != b.Start ? a.Start < b.Start : a.Order < b.Order;
    });
    // grow may be negative when removals outweigh insertions; the reserve never drops below the
    // original size.
    qsizetype grow = 0;
    for (const TSplice &s : splices)
        grow += s.Bytes.size() - (s.End - s.Start);
    QByteArray out;
    out.reserve(data.size() + qMax<qsizetype>(0, grow));
    int copied = 0;
    for (const TSplice &s : splices) {
        // Edits that touch (adjacent tags) meet at a byte; should two ever
        // claim the same bytes, nothing is written rather than garbage.
        if (s.Start < copied)
            throw EWordError(WordConst::ErrOutOfRange,
                             FDisplayName + QStringLiteral(": edits at byte %1 overlap").arg(s.Start));
        // With data "abcdef" and splices {1,3,"X"} and {3,3,"Y"}, the output is "aXYdef".
        out.append(data.constData() + copied, s.Start - copied);
        out.append(s.Bytes);
        copied = s.End;
    }
    out.append(data.constData() + copied, data.size() - copied);
    return out;
}

std::optional<QByteArray> TRtfSplicer::apply(const std::vector<const TEdit *> &edits) const
{
    std::vector<TSplice> splices = splicesFor(edits);
    // Empty when no edit made a splice, for example a format change that sets nothing.
    if (splices.empty())
        return std::nullopt;
    return splicedBytes(std::move(splices));
}

#include "trtfbackend.h"

#include "core/docengine/editbatch.h"
#include "core/docengine/savedocument.h"
#include "core/docengine/tflowdocument.h"
#include "trtfflowbuilder.h"
#include "trtfhighlight.h"
#include "trtfwriter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

// One replacement of original bytes [Start, End) by Bytes. Order breaks ties
// between splices at the same place: they go out in the order they were made.
struct TSplice {
    int Start = 0;
    int End = 0;
    QByteArray Bytes;
    int Order = 0;
};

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
        qint64 next = qMax(0, content.DefaultFont) + qint64(1);
        if (!content.Fonts.empty())
            next = qMax(next, qint64(content.Fonts.rbegin()->first) + 1);
        FNextFont = next;
    }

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
        const int number = FNextFont <= std::numeric_limits<int>::max() ? int(FNextFont++) : freeFontNumber();
        FNewFonts.emplace_back(name, number);
        return number;
    }

    int color(quint32 rgb)
    {
        rgb &= 0xFFFFFF;
        for (size_t i = 0; i < FContent.Colors.size(); ++i)
            if (FContent.Colors[i] == rgb)
                return int(i);
        const int base = FContent.ColorTableClose >= 0 ? int(FContent.Colors.size()) : 1;
        for (size_t i = 0; i < FNewColors.size(); ++i)
            if (FNewColors[i] == rgb)
                return base + int(i);
        FNewColors.push_back(rgb);
        return base + int(FNewColors.size()) - 1;
    }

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
            if (FContent.FontTableClose >= 0)
                splices.push_back({FContent.FontTableClose, FContent.FontTableClose, fonts, -2});
            else
                splices.push_back({newTablesAt, newTablesAt, "{\\fonttbl" + fonts + '}', -2});
        }
        if (!colors.isEmpty()) {
            if (FContent.ColorTableClose >= 0) {
                if (FContent.ColorTableOpenEntry)
                    colors.prepend(';');
                splices.push_back({FContent.ColorTableClose, FContent.ColorTableClose, colors, -1});
            } else {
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

    qint64 FNextFont;
    std::vector<std::pair<QString, int>> FNewFonts;
    std::vector<quint32> FNewColors;
};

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
        if (*change.Color >= WordConst::wdColorAutomatic)
            words += "\\cf0";
        else
            words += "\\cf" + QByteArray::number(tables.color(*change.Color));
    }
    if (change.HighlightColorIndex) {
        const int index = *change.HighlightColorIndex;
        // A shading would read back as a highlight: clear it with the highlight.
        if (index >= 1 && index <= 16)
            words += "\\highlight" + QByteArray::number(tables.color(RtfHighlight::colorOf(index)));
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

// The segment that holds the position, or -1 before the first.
int segmentIndexAt(const std::vector<TRtfSegment> &segments, int pos)
{
    auto it = std::upper_bound(segments.begin(), segments.end(), pos,
                               [](int p, const TRtfSegment &s) { return p < s.TextStart; });
    return int(it - segments.begin()) - 1;
}

// The bytes of a segment that the edit's span covers: part of a text
// segment, or the whole of any other.
std::pair<int, int> bytesWithin(const TRtfSegment &s, const TEdit &edit)
{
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
    int wrapStart = -1;
    int wrapEnd = -1;
    auto flush = [&] {
        if (wrapStart < 0)
            return;
        splices.push_back({wrapStart, wrapStart, '{' + words, order++});
        splices.push_back({wrapEnd, wrapEnd, "}", order++});
        wrapStart = -1;
    };
    for (int i = first; i < int(segments.size()) && segments[size_t(i)].TextStart < edit.End; ++i) {
        const TRtfSegment &s = segments[size_t(i)];
        if (s.Type != TRtfSegment::Text && s.Type != TRtfSegment::Single) {
            flush();
            continue;
        }
        const auto [from, to] = bytesWithin(s, edit);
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
    int insertAt = anchor.ByteStart;
    if (edit.Start >= length)
        insertAt = anchor.ByteEnd;
    else if (anchor.Type == TRtfSegment::Text)
        insertAt += edit.Start - anchor.TextStart;
    QByteArray group;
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
        if (s.Type == TRtfSegment::Cell || s.Type == TRtfSegment::Virtual)
            continue;
        const auto [from, to] = bytesWithin(s, edit);
        if (from >= to)
            continue;
        if (!removals.empty() && removals.back().End == from) {
            removals.back().End = to;
            continue;
        }
        const bool keepApart = s.AfterBareWord && from == s.ByteStart;
        removals.push_back({from, to, keepApart ? QByteArray(" ") : QByteArray(), 0});
    }
    if (!removals.empty() && removals.front().Start == insertAt) {
        if (!group.isEmpty())
            removals.front().Bytes = group;
    } else if (!group.isEmpty()) {
        splices.push_back({insertAt, insertAt, group, order++});
    }
    for (TSplice &removal : removals) {
        removal.Order = order++;
        splices.push_back(std::move(removal));
    }
}

// The splices that make a checked batch of edits, with the entries they
// add to the font and colour tables.
std::vector<TSplice> splicesFor(const TRtfContent &content, const std::vector<const TEdit *> &edits)
{
    const int length = int(content.Text.size());
    TTableAdditions tables(content);
    std::vector<TSplice> splices;
    int order = 0;
    for (const TEdit *edit : edits) {
        const QByteArray words = formatWords(edit->Format, tables);
        const int first = segmentIndexAt(content.Segments, qMin(edit->Start, length - 1));
        if (first < 0)
            continue;
        if (edit->Text)
            textSplices(content.Segments, length, *edit, first, words, splices, order);
        else
            formatSplices(content.Segments, *edit, first, words, splices, order);
    }
    tables.addSplices(splices);
    return splices;
}

// The document's bytes with the splices made.
QByteArray splicedBytes(const QByteArray &data, std::vector<TSplice> splices, const QString &displayName)
{
    std::sort(splices.begin(), splices.end(), [](const TSplice &a, const TSplice &b) {
        return a.Start != b.Start ? a.Start < b.Start : a.Order < b.Order;
    });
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
                             displayName + QStringLiteral(": edits at byte %1 overlap").arg(s.Start));
        out.append(data.constData() + copied, s.Start - copied);
        out.append(s.Bytes);
        copied = s.End;
    }
    out.append(data.constData() + copied, data.size() - copied);
    return out;
}

} // namespace

TRtfBackend::TRtfBackend(QByteArray data, QString fileName, std::shared_ptr<const TRtfContent> content,
                         TStories stories)
    : FData(std::move(data)), FFileName(std::move(fileName)), FContent(std::move(content)), FStories(stories)
{
}

std::unique_ptr<TRtfBackend> TRtfBackend::open(const QString &path, TStories stories)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw EWordError(WordConst::ErrFileNotFound, path + QStringLiteral(": the file does not exist"));
    if (info.size() > kMaxFileSize)
        throw EWordError(WordConst::ErrBadFile,
                         path + QStringLiteral(": the file is larger than %1 MiB").arg(kMaxFileSize >> 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EWordError(WordConst::ErrFileNotFound,
                         path + QStringLiteral(": cannot be read (") + file.errorString() + QLatin1Char(')'));
    return fromBytes(file.readAll(), path, stories);
}

std::unique_ptr<TRtfBackend> TRtfBackend::fromBytes(const QByteArray &data, const QString &fileName, TStories stories)
{
    auto content = std::make_shared<const TRtfContent>(TRtfReader::read(data, fileName, stories));
    return std::unique_ptr<TRtfBackend>(new TRtfBackend(data, fileName, std::move(content), stories));
}

QString TRtfBackend::displayName() const
{
    return FFileName.isEmpty() ? QStringLiteral("new RTF document") : FFileName;
}

int TRtfBackend::segmentAt(int pos) const
{
    return segmentIndexAt(FContent->Segments, pos);
}

TCharFormat TRtfBackend::Format(int start, int end)
{
    const int length = int(FContent->Text.size());
    if (start < 0 || end < start || end > length)
        throw EWordError(WordConst::ErrOutOfRange,
                         QStringLiteral("%1: the range %2..%3 lies outside the text (0..%4)")
                             .arg(displayName())
                             .arg(start)
                             .arg(end)
                             .arg(length));
    if (length == 0)
        return TCharFormat();
    if (start == end) {
        if (start == length)
            --start;
        end = start + 1;
    }
    std::vector<int> states;
    std::vector<int> marks;
    const auto &segments = FContent->Segments;
    for (int i = segmentAt(start); i < int(segments.size()) && segments[size_t(i)].TextStart < end; ++i) {
        const TRtfSegment &s = segments[size_t(i)];
        // Marks only count when the span holds nothing else.
        if (s.Type == TRtfSegment::Text || s.Type == TRtfSegment::Single)
            states.push_back(s.CharState);
        else
            marks.push_back(s.CharState);
    }
    if (states.empty())
        states = marks;

    TCharFormat format = FContent->format(states.front());
    const auto merge = [](int &into, int value) {
        if (into != value)
            into = WordConst::wdUndefined;
    };
    for (size_t i = 1; i < states.size(); ++i) {
        if (states[i] == states[i - 1])
            continue;
        const TCharFormat other = FContent->format(states[i]);
        format.NameMixed = format.NameMixed || other.Name != format.Name;
        format.SizeMixed = format.SizeMixed || other.Size != format.Size;
        merge(format.Bold, other.Bold);
        merge(format.Italic, other.Italic);
        merge(format.StrikeThrough, other.StrikeThrough);
        merge(format.Underline, other.Underline);
        merge(format.HighlightColorIndex, other.HighlightColorIndex);
        // Mixed colours give the first character's, as the .docx side does.
    }
    return format;
}

void TRtfBackend::Apply(std::vector<TEdit> edits)
{
    const std::vector<const TEdit *> order = checkedEdits(edits);
    std::vector<TSplice> splices = splicesFor(*FContent, order);
    if (splices.empty())
        return;
    QByteArray out = splicedBytes(FData, std::move(splices), displayName());
    std::shared_ptr<const TRtfContent> next;
    try {
        next = std::make_shared<const TRtfContent>(TRtfReader::read(out, FFileName, FStories));
    } catch (const EWordError &e) {
        throw EWordError(WordConst::ErrWriteFailed,
                         displayName() + QStringLiteral(": the edits could not be applied (") + e.message()
                             + QLatin1Char(')'));
    }
    FData = std::move(out);
    FContent = std::move(next);
}

std::vector<const TEdit *> TRtfBackend::checkedEdits(const std::vector<TEdit> &edits) const
{
    const TRtfContent &content = *FContent;
    const int length = int(content.Text.size());
    std::vector<const TEdit *> order = EditsByPosition(edits);
    // Stories are separate destinations: one edit cannot join them. An
    // insertion where another edit starts is refused: spliced before a
    // removal, it could end up on the wrong side of the space that keeps a
    // control word apart from the text after it.
    const auto fault = FindEditBatchFault(order, length, content.StoryStarts);
    if (!fault)
        return order;
    const TEdit &e = *fault->Edit;
    switch (fault->Kind) {
    case TEditBatchFault::OutOfRange:
        throw EWordError(WordConst::ErrOutOfRange,
                         QStringLiteral("%1: the range %2..%3 lies outside the text (0..%4)")
                             .arg(displayName())
                             .arg(e.Start)
                             .arg(e.End)
                             .arg(length));
    case TEditBatchFault::Overlap:
        throw EWordError(WordConst::ErrOutOfRange,
                         QStringLiteral("%1: the edits at %2 and %3 overlap")
                             .arg(displayName())
                             .arg(fault->Before->Start)
                             .arg(e.Start));
    case TEditBatchFault::CrossesStories:
        throw EWordError(WordConst::ErrOutOfRange,
                         QStringLiteral("%1: the range %2..%3 runs from one story into the next (at %4)")
                             .arg(displayName())
                             .arg(e.Start)
                             .arg(e.End)
                             .arg(fault->NextStory));
    }
    return order;
}

std::unique_ptr<IDocumentBackend> TRtfBackend::Clone() const
{
    return std::unique_ptr<IDocumentBackend>(new TRtfBackend(FData, FFileName, FContent, FStories));
}

void TRtfBackend::SaveAs(const QString &path, TSaveFormat format)
{
    if (format == TSaveFormat::Docx)
        throw EWordError(WordConst::ErrUnsupported,
                         path + QStringLiteral(": an RTF document cannot be saved as .docx"));
    WriteDocumentBytes(path, FData);
}

TFlowDocument TRtfBackend::ExportFlow()
{
    return TRtfFlowBuilder(*FContent).build();
}

TFlowDocument TRtfBackend::ExportMainFlow()
{
    if (FContent->StoryStarts.empty())
        return ExportFlow();
    // The other stories follow the main one in every list: cut them off a copy.
    const int end = FContent->StoryStarts.front();
    TRtfContent main = *FContent;
    main.Text.truncate(end);
    std::erase_if(main.Segments, [end](const TRtfSegment &s) { return s.TextStart >= end; });
    std::erase_if(main.Marks, [end](const TRtfMark &m) { return m.TextPos >= end; });
    main.StoryStarts.clear();
    main.StoryKinds.clear();
    return TRtfFlowBuilder(main).build();
}

bool LooksLikeRtf(const QByteArray &head)
{
    return head.startsWith("{\\rtf");
}

std::unique_ptr<IDocumentBackend> OpenRtfBackend(const QString &path)
{
    return TRtfBackend::open(path);
}

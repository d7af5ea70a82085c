#include "core/tags/twordreport.h"

#include "core/docengine/rtf/rtfwriter.h"
#include "core/docengine/savedocument.h"
#include "core/docengine/tflowdocument.h"
#include "core/platform/idesktop.h"
#include "core/platform/wellformedtext.h"
#include "core/tags/documentbuild.h"
#include "core/tags/highlightpalette.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

QString NormalizeControlChars(const QString &text)
{
    QString norm = text;
    for (QChar &c : norm)
        if (c.unicode() < 32)
            c = QLatin1Char('0');
    return norm;
}

namespace {

// Where needle next occurs in text at or after from, or -1. Brackets are
// rare characters: finding their first character with a vectorised search
// beats QString::indexOf, which hashes every position for short needles.
qsizetype findFrom(QStringView text, QStringView needle, qsizetype from)
{
    const QChar first = needle.front();
    const QStringView rest = needle.sliced(1);
    for (; from >= 0; ++from) {
        from = text.indexOf(first, from);
        if (from < 0 || from + needle.size() > text.size())
            return -1;
        if (text.sliced(from + 1, rest.size()) == rest)
            return from;
    }
    return -1;
}

} // namespace

TBracketPairing PairBrackets(const QString &text, const QString &lb, const QString &rb)
{
    TBracketPairing result;
    if (lb.isEmpty() || rb.isEmpty())
        return result;
    // Normalising only changes what brackets with control characters or a
    // '0' would find; any other pair finds the same places in the raw text.
    const auto plain = [](const QString &bracket) {
        return std::none_of(bracket.cbegin(), bracket.cend(),
                            [](QChar c) { return c.unicode() < 32 || c == QLatin1Char('0'); });
    };
    const QString norm = plain(lb) && plain(rb) ? text : NormalizeControlChars(text);
    qsizetype s = findFrom(norm, lb, 0);
    qsizetype e = findFrom(norm, rb, 0);
    while (s >= 0 && e >= 0 && s < e) {
        result.Pairs.push_back({s, e + rb.size()});
        s = findFrom(norm, lb, s + 1);
        e = findFrom(norm, rb, e + 1);
    }
    result.NextLeft = s;
    result.NextRight = e;
    return result;
}

std::vector<std::pair<int, int>> StorySpans(IDocumentBackend &backend)
{
    const int length = int(backend.Text().size());
    std::vector<std::pair<int, int>> spans;
    int start = 0;
    for (const int next : backend.StoryStarts()) {
        spans.emplace_back(start, next);
        start = next;
    }
    spans.emplace_back(start, length);
    return spans;
}

TWordReport::TWordReport(THandOverTarget target) : FTarget(std::move(target)) {}

TWordReport::~TWordReport() = default;

TWordDocument &TWordReport::openDocument() const
{
    if (!FWordDoc || !FWordDoc->IsOpen())
        throw EWordError(WordConst::ErrBadFile, QStringLiteral("No document is open"));
    return *FWordDoc;
}

void TWordReport::OpenDocument(const QString &fileName, bool visible)
{
    OpenBackend(OpenDocumentBackend(fileName, FAllStories ? TStories::All : TStories::Main, FConverterTimeoutMs),
                visible);
}

void TWordReport::OpenBackend(std::unique_ptr<IDocumentBackend> backend, bool visible)
{
    FWordDoc = std::make_unique<TWordDocument>(std::move(backend));
    FTemplateFileName = FWordDoc->FullName();
    FVisible = visible;
    FOpenedVisible = visible;
    FPending.clear();
}

bool TWordReport::FindLabels(TLabelsList &list, const TBrackets &brackets)
{
    const QString &lb = brackets.Left;
    const QString &rb = brackets.Right;
    flushReplacements();
    TWordDocument &doc = openDocument();
    if (lb.isEmpty() || rb.isEmpty())
        return list.Count() > 0;
    const QString raw = doc.Range().Text();
    const std::vector<std::pair<int, int>> spans = StorySpans(doc.Backend());
    std::vector<TBracketPairing::TPair> pairs;
    if (spans.size() == 1) {
        pairs = PairBrackets(raw, lb, rb).Pairs;
    } else {
        // Each story is scanned on its own: a bracket left open in one must
        // not pair with a closing one in the next.
        for (const auto &[start, end] : spans)
            for (TBracketPairing::TPair pair : PairBrackets(raw.mid(start, end - start), lb, rb).Pairs)
                pairs.push_back({pair.Start + start, pair.End + start});
    }
    if (qsizetype(pairs.size()) > kMaxTags)
        throw EWordError(WordConst::ErrBadFile,
                         QStringLiteral("%1: holds %2 tags, more than the %3 a template may have")
                             .arg(doc.FullName())
                             .arg(pairs.size())
                             .arg(kMaxTags));
    for (const TBracketPairing::TPair &pair : pairs) {
        const qsizetype s = pair.Start;
        const QString tag = raw.mid(s, pair.End - s);
        TWordRange range = doc.Range(int(s)).Duplicate();
        if (range.Find().Execute(tag)) {
            const TCharFormat format = doc.Backend().Format(range.Start(), range.End());
            auto *label = new TWordLabel;
            label->SetTagText(tag, brackets);
            label->Font.Name = format.Name;
            label->Font.Size = format.Size;
            TFontStyles style;
            if (format.Bold != 0)
                style |= TFontStyle::Bold;
            if (format.Italic != 0)
                style |= TFontStyle::Italic;
            if (format.StrikeThrough != 0)
                style |= TFontStyle::StrikeOut;
            if (format.Underline != 0)
                style |= TFontStyle::Underline;
            label->Font.Style = style;
            label->Font.Color = format.Color >= WordConst::wdColorAutomatic ? clBlack : format.Color;
            label->SetHighlightColor(WordColorIndexToColor(format.HighlightColorIndex));
            list.AddOccurrence(label);
        }
    }
    return list.Count() > 0;
}

void TWordReport::ReplaceLabel(const TWordLabel &label, const QString &value, bool allOccurrences)
{
    openDocument();
    if (label.TagText.isEmpty())
        return;
    TPendingReplace request;
    request.TagText = label.TagText;
    request.Value = WellFormedText(value);
    request.All = allOccurrences;
    TFormatChange &f = request.Format;
    f.Name = label.Font.Name;
    f.Size = label.Font.Size;
    f.Bold = label.Font.Style.testFlag(TFontStyle::Bold);
    f.Italic = label.Font.Style.testFlag(TFontStyle::Italic);
    f.StrikeThrough = label.Font.Style.testFlag(TFontStyle::StrikeOut);
    f.Underline =
        label.Font.Style.testFlag(TFontStyle::Underline) ? WordConst::wdUnderlineSingle : WordConst::wdUnderlineNone;
    // No colour at all is the automatic one (a values file's "auto").
    f.Color = label.Font.Color == clNone ? WordConst::wdColorAutomatic : label.Font.Color;
    f.HighlightColorIndex = ColorToWordColorIndex(label.HighlightColor);
    FPending.push_back(std::move(request));
}

namespace {

// The properties of change that would set what the span already has. Leaving
// them out gives the same formatting with fewer edits and a smaller
// document; a mixed property (wdUndefined) is always written.
TFormatChange withoutUnchanged(TFormatChange change, const TCharFormat &now)
{
    if (change.Name && !now.NameMixed && *change.Name == now.Name)
        change.Name.reset();
    if (change.Size && !now.SizeMixed && *change.Size == now.Size)
        change.Size.reset();
    const auto drop = [](std::optional<bool> &wanted, int current) {
        if (wanted && current == (*wanted ? 1 : 0))
            wanted.reset();
    };
    drop(change.Bold, now.Bold);
    drop(change.Italic, now.Italic);
    drop(change.StrikeThrough, now.StrikeThrough);
    if (change.Underline && *change.Underline == now.Underline)
        change.Underline.reset();
    if (change.Color && *change.Color == now.Color)
        change.Color.reset();
    if (change.HighlightColorIndex && *change.HighlightColorIndex == now.HighlightColorIndex)
        change.HighlightColorIndex.reset();
    return change;
}

} // namespace

// Replacements are collected and applied in one batch: that gives the result
// of replacing one after the other, where each search continues after the
// text inserted before it, without searching and editing the whole document
// once per call.
void TWordReport::flushReplacements()
{
    if (FPending.empty())
        return;
    std::vector<TPendingReplace> pending = std::exchange(FPending, {});
    TWordDocument &doc = openDocument();
    const QString &text = doc.Backend().Text();

    // Occurrences of each tag text, left to right, never overlapping itself,
    // found in one pass over the text for all tags together. Tag texts are
    // looked up by views into the requests, so the pass allocates nothing.
    struct TOccurrences {
        std::vector<int> Starts;
        size_t Next = 0;   // the first one a request has not taken yet
        int EndOfLast = 0; // where the next search for this tag text may start
    };
    std::unordered_map<std::u16string_view, TOccurrences> occurrences;
    QHash<QChar, QList<int>> lengthsByFirst; // distinct tag lengths by first character
    const auto key = [](QStringView v) { return std::u16string_view(v.utf16(), size_t(v.size())); };
    for (const TPendingReplace &request : pending) {
        if (!occurrences.try_emplace(key(request.TagText)).second)
            continue;
        QList<int> &lengths = lengthsByFirst[request.TagText.front()];
        if (!lengths.contains(int(request.TagText.size())))
            lengths.append(int(request.TagText.size()));
    }
    // Most characters start no tag: a table of first characters skips them cheaply.
    std::vector<bool> isFirst(0x10000, false);
    for (auto it = lengthsByFirst.cbegin(); it != lengthsByFirst.cend(); ++it)
        isFirst[it.key().unicode()] = true;
    const QStringView all(text);
    const qsizetype size = all.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (!isFirst[all[i].unicode()])
            continue;
        const auto candidates = lengthsByFirst.constFind(all[i]);
        if (candidates == lengthsByFirst.cend())
            continue;
        for (const int length : *candidates) {
            if (i + length > size)
                continue;
            const auto found = occurrences.find(key(all.sliced(i, length)));
            if (found == occurrences.end() || i < found->second.EndOfLast)
                continue;
            found->second.Starts.push_back(int(i));
            found->second.EndOfLast = int(i + length);
        }
    }

    // Spans already replaced, start -> end; a later request never touches them.
    std::map<int, int> claimed;
    auto isFree = [&claimed](int start, int end) {
        auto after = claimed.lower_bound(start);
        if (after != claimed.end() && after->first < end)
            return false;
        if (after != claimed.begin() && std::prev(after)->second > start)
            return false;
        return true;
    };

    std::vector<TEdit> edits;
    // At most one edit per occurrence found: growing by doubling would hold
    // up to twice that at the end.
    size_t found = 0;
    for (const auto &[text, tag] : occurrences)
        found += tag.Starts.size();
    edits.reserve(found);
    IDocumentBackend &backend = doc.Backend();
    // A tag text that holds a paragraph mark may match across the end of a
    // story; such a match is not a tag.
    const std::vector<int> storyStarts = backend.StoryStarts();
    const auto crossesStory = [&storyStarts](int start, int end) {
        const auto next = std::upper_bound(storyStarts.cbegin(), storyStarts.cend(), start);
        return next != storyStarts.cend() && *next < end;
    };
    for (TPendingReplace &request : pending) {
        TOccurrences &tag = occurrences[key(request.TagText)];
        const std::vector<int> &found = tag.Starts;
        size_t &next = tag.Next;
        const int length = int(request.TagText.size());
        while (next < found.size()) {
            const int start = found[next++];
            if (!isFree(start, start + length) || crossesStory(start, start + length))
                continue;
            claimed.emplace(start, start + length);
            edits.push_back(TEdit{start, start + length,
                                  withoutUnchanged(request.Format, backend.Format(start, start + length)),
                                  request.Value});
            if (!request.All)
                break;
        }
    }
    if (!edits.empty())
        doc.Backend().Apply(std::move(edits));
}

void TWordReport::SaveAsRTF(const QString &fileName)
{
    flushReplacements();
    IDocumentBackend &backend = openDocument().Backend();
    if (!backend.HasAllStories()) {
        SaveDocumentAs(backend, fileName, TSaveFormat::Rtf);
        return;
    }
    // The copy shows every story the scan read as paragraphs after the main
    // text, in the order of the scan, so each tag can be found in it (an RTF
    // file's own headers and notes would stay hidden from its reader).
    const QByteArray rtf = WriteRtf(backend.ExportFlow());
    WriteDocumentBytes(fileName, rtf);
}

TFlowDocument TWordReport::PreviewFlow()
{
    flushReplacements();
    IDocumentBackend &backend = openDocument().Backend();
    return backend.HasAllStories() ? backend.ExportFlow() : backend.ExportMainFlow();
}

void TWordReport::CloseDocument()
{
    FPending.clear();
    if (FWordDoc)
        FWordDoc->Close();
}

void TWordReport::CopyToNewDocument()
{
    flushReplacements();
    // The open document is closed unsaved right here, so its filled content
    // can become the new document as it is instead of being copied.
    FNewDoc = std::make_unique<TWordDocument>(openDocument().TakeBackend());
    FNewDocumentPath.clear();
}

void TWordReport::SetVisible(bool visible)
{
    FVisible = visible;
    if (!visible)
        return;
    QString path;
    if (FNewDoc && FNewDoc->IsOpen()) {
        if (FNewDocumentPath.isEmpty()) {
            const QString folder =
                FTarget.OutputFolder.isEmpty() ? QFileInfo(FTemplateFileName).absolutePath() : FTarget.OutputFolder;
            if (!QDir().mkpath(folder))
                throw EWordError(WordConst::ErrWriteFailed,
                                 QStringLiteral("%1: cannot create the output folder").arg(folder));
            // A name that exists is never taken, so the template itself is safe too.
            const QString base = QFileInfo(FTemplateFileName).completeBaseName() + QLatin1Char(' ')
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
            FNewDocumentPath = SaveDocumentUnderFreeName(FNewDoc->Backend(), folder, base);
        }
        path = FNewDocumentPath;
    } else if (FWordDoc && FWordDoc->IsOpen() && FOpenedVisible) {
        path = FWordDoc->FullName();
    }
    FHandedOver = !path.isEmpty() && FTarget.Desktop && FTarget.Desktop->openDocument(path);
}

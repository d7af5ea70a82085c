#include "tdocxbackend.h"

#include "blankdocx.h"
#include "tdocxstorywalker.h"
#include "tdocxstyles.h"

#include "core/docengine/editbatch.h"
#include "core/docengine/savedocument.h"

#include <QVarLengthArray>

#include <algorithm>

TDocxBackend::TDocxBackend(TDocxPackage package, QString fileName)
    : FPackage(std::move(package)), FFileName(std::move(fileName))
{
}

TDocxBackend::~TDocxBackend() = default;

QString TDocxBackend::displayName() const
{
    return FFileName.isEmpty() ? QStringLiteral("new document") : FFileName;
}

void TDocxBackend::fail(int code, const QString &problem) const
{
    throw EWordError(code, displayName() + QStringLiteral(": ") + problem);
}

std::unique_ptr<TDocxBackend> TDocxBackend::open(const QString &path, const QString &reportedName, TStories stories)
{
    std::unique_ptr<TDocxBackend> document(
        new TDocxBackend(TDocxPackage::fromFile(path), reportedName.isEmpty() ? path : reportedName));
    document->FAllStories = stories == TStories::All;
    document->load();
    return document;
}

void TDocxBackend::load()
{
    FDocumentPart = locateMainPart();
    FDocumentBytes = FPackage.read(FDocumentPart);
    FDocument = DocxXml::parsePartInPlace(FDocumentBytes, displayName(), FDocumentPart);
    FPartBytes = FDocumentBytes.size();
    const pugi::xml_node root = FDocument->document_element();
    FW = TWNames(root);
    if (!FW.is(root, "document") || !FW.child(root, "body"))
        fail(WordConst::ErrBadFile, FDocumentPart + QStringLiteral(" is not the main part of a Word document"));
    const auto styles = readRelatedPart(FDocumentPart, "/styles");
    const auto theme = readRelatedPart(FDocumentPart, "/theme");
    FStyles = std::make_shared<const TDocxStyles>(styles.get(), theme.get());
    if (FAllStories)
        loadStoryParts();
    FIndexValid = false;
}

std::vector<int> TDocxBackend::StoryStarts()
{
    ensureIndex();
    return FStoryStarts;
}

void TDocxBackend::ensureIndex()
{
    if (FIndexValid)
        return;
    TWalker walker(FW);
    walker.DefaultTableStyle = FStyles->defaultTableStyle();
    // Text takes about a third of its part's bytes; room for half keeps the
    // growing string from being copied over and over. Pages never written
    // cost no memory.
    walker.Text.reserve(qsizetype(FPartBytes / 2));
    walker.Segments.reserve(size_t(FPartBytes / 48)); // about one per 60 bytes
    walker.blocks(FW.child(FDocument->document_element(), "body"));
    if (FAllStories)
        indexOtherStories(walker);
    FText = std::move(walker.Text);
    FTextLength = int(FText.size());
    FSegments = std::move(walker.Segments);
    FPlaces = std::move(walker.Places);
    FLastPara = {}; // its node may be gone, and another in its place
    FLastSegment = 0;
    FIndexValid = true;
}

const QString &TDocxBackend::Text()
{
    ensureIndex();
    return FText;
}

int TDocxBackend::segmentIndexAt(int pos) const
{
    // Callers mostly go through the text from start to end: search forward
    // from the last answer in growing steps, which stays near memory
    // already read, and only then in the whole index.
    const auto first = FSegments.begin();
    auto low = first, high = FSegments.end();
    const int count = int(FSegments.size());
    if (FLastSegment >= 0 && FLastSegment < count && FSegments[size_t(FLastSegment)].Start <= pos) {
        low = first + FLastSegment;
        for (int step = 1; FLastSegment + step < count; step *= 2) {
            if (FSegments[size_t(FLastSegment + step)].Start > pos) {
                high = first + FLastSegment + step;
                break;
            }
            low = first + FLastSegment + step;
        }
    }
    const auto it = std::upper_bound(low, high, pos, [](int p, const TSegment &s) { return p < s.Start; });
    return FLastSegment = int(it - first) - 1;
}

TCharFormat TDocxBackend::Format(int start, int end)
{
    ensureIndex();
    const int length = int(FText.size());
    // The cache is cleared only here, before `props` points into it; adding
    // entries leaves the others where they are.
    if (FPropsCache.size() > kMaxCachedProps)
        FPropsCache.clear();
    const TRunProps defaults = length == 0 ? FStyles->effective(QString(), QString(), TRunProps()) : TRunProps();
    QVarLengthArray<const TRunProps *, 8> props;
    if (length == 0) {
        props.push_back(&defaults);
    } else {
        start = std::clamp(start, 0, length - 1);
        end = std::clamp(end, start + 1, length);
        QVarLengthArray<const TSegment *, 4> marks;
        for (int i = segmentIndexAt(start); i < int(FSegments.size()) && FSegments[i].Start < end; ++i) {
            const TSegment &segment = FSegments[i];
            // Marks only count when the span holds nothing else.
            if (segment.Kind == TSegKind::Text || segment.Kind == TSegKind::Char)
                props.push_back(&segmentProps(segment));
            else
                marks.push_back(&segment);
        }
        if (props.empty())
            for (const TSegment *mark : marks)
                props.push_back(&segmentProps(*mark));
    }

    const TRunProps &first = *props.front();
    TCharFormat format;
    format.Name = *first.Font;
    format.Size = *first.HalfPoints / 2.0;
    // Mixed colours give the first character's: a tag keeps a real colour.
    format.Color = first.Color.value_or(WordConst::wdColorAutomatic);
    const auto value = [&](auto member, auto convert) {
        const int v = convert(first.*member);
        for (const TRunProps *p : props)
            if (convert(p->*member) != v)
                return WordConst::wdUndefined;
        return v;
    };
    const auto onOff = [](const std::optional<bool> &b) { return b.value_or(false) ? 1 : 0; };
    const auto number = [](const std::optional<int> &n) { return n.value_or(0); };
    format.Bold = value(&TRunProps::Bold, onOff);
    format.Italic = value(&TRunProps::Italic, onOff);
    format.StrikeThrough = value(&TRunProps::Strike, onOff);
    format.Underline = value(&TRunProps::Underline, number);
    format.HighlightColorIndex = value(&TRunProps::Highlight, number);
    for (const TRunProps *p : props) {
        format.NameMixed = format.NameMixed || *p->Font != format.Name;
        format.SizeMixed = format.SizeMixed || *p->HalfPoints != *first.HalfPoints;
    }
    return format;
}

void TDocxBackend::Apply(std::vector<TEdit> edits)
{
    ensureIndex();
    const int length = int(FText.size());
    const std::vector<const TEdit *> order = EditsByPosition(edits);
    // Check the whole batch first, so that a bad edit changes nothing. An
    // insertion where another edit starts would have to find its place in
    // text that edit has already replaced; stories live in different parts
    // or elements, so one edit cannot join them.
    if (const auto fault = FindEditBatchFault(order, length, FStoryStarts)) {
        const TEdit &e = *fault->Edit;
        switch (fault->Kind) {
        case TEditBatchFault::OutOfRange:
            fail(WordConst::ErrOutOfRange,
                 QStringLiteral("edit [%1, %2) lies outside the text (length %3)").arg(e.Start).arg(e.End).arg(length));
        case TEditBatchFault::Overlap:
            fail(WordConst::ErrOutOfRange,
                 QStringLiteral("edits [%1, %2) and [%3, %4) overlap")
                     .arg(fault->Before->Start)
                     .arg(fault->Before->End)
                     .arg(e.Start)
                     .arg(e.End));
        case TEditBatchFault::CrossesStories:
            fail(WordConst::ErrOutOfRange,
                 QStringLiteral("edit [%1, %2) runs from one story into the next (at %3)")
                     .arg(e.Start)
                     .arg(e.End)
                     .arg(fault->NextStory));
        }
    }
    if (edits.empty())
        return;
    // From here on the edits find their places by the segments alone; the
    // text, stale once they are made, gives its memory to their new runs.
    FIndexValid = false;
    FText = QString();
    FEdited = true;
    // From the highest position down: an edit only changes the tree at and
    // after its start, and splits keep the lower part in the original
    // element, so the index stays right for every edit still to come.
    if (!FStoryParts.empty())
        for (auto e = order.rbegin(); e != order.rend(); ++e)
            markEditedPart((*e)->Start);
    int appliedFrom = length + 1;
    for (auto e = order.rbegin(); e != order.rend(); ++e) {
        applyEdit(**e, appliedFrom);
        appliedFrom = (*e)->Start;
    }
}

std::unique_ptr<IDocumentBackend> TDocxBackend::Clone() const
{
    std::unique_ptr<TDocxBackend> copy(new TDocxBackend(FPackage, FFileName));
    copy->FDocumentPart = FDocumentPart;
    // Its own styles: their cache fills as formats are read, and a copy may
    // be used on another thread.
    copy->FStyles = std::make_shared<const TDocxStyles>(*FStyles);
    copy->FDocument = std::make_unique<pugi::xml_document>();
    copy->FDocument->reset(*FDocument);
    copy->FW = FW;
    copy->FPartBytes = FPartBytes;
    copy->FAllStories = FAllStories;
    copy->FEdited = FEdited;
    for (const TStoryPart &part : FStoryParts) {
        TStoryPart own;
        own.Name = part.Name;
        own.Kind = part.Kind;
        own.Edited = part.Edited;
        own.Document = std::make_unique<pugi::xml_document>();
        own.Document->reset(*part.Document);
        copy->FStoryParts.push_back(std::move(own));
    }
    return copy;
}

void TDocxBackend::SaveAs(const QString &path, TSaveFormat format)
{
    if (format == TSaveFormat::Rtf)
        throw EWordError(WordConst::ErrUnsupported,
                         path + QStringLiteral(": saving a .docx document as RTF is not supported"));
    WriteDocumentBytes(path, packageBytes());
}

std::unique_ptr<TDocxBackend> TDocxBackend::create()
{
    std::unique_ptr<TDocxBackend> document(
        new TDocxBackend(TDocxPackage::fromBytes(BlankDocxPackage(), QStringLiteral("new document")), QString()));
    document->load();
    return document;
}

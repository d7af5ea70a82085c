/*
 * Holds an RTF document as its raw bytes together with the content the reader built from them, and
 * answers text, format, story and flow queries from that content. Opening goes through open, which
 * checks existence, size and readability, and then fromBytes, which reads the content before any
 * backend is made, so a failed read never yields a backend. Apply orders and checks the edits,
 * lets the splicer build new bytes, reads those bytes again, and replaces bytes and content only
 * when that second read succeeds. Clones share the same content pointer, which is never changed in
 * place.
 */
#include "core/docengine/rtf/trtfbackend.h"

#include "core/docengine/editbatch.h"
#include "core/docengine/rtf/rtfwriter.h"
#include "core/docengine/rtf/trtfflowbuilder.h"
#include "core/docengine/rtf/trtfsplicer.h"
#include "core/docengine/savedocument.h"
#include "core/docengine/tflowdocument.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
    // The size check runs before the file is opened, so an oversized file is never loaded; the
    // message gives the limit in MiB, 64 for the current constant.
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
    // The reader runs first: if it throws, the exception leaves before the constructor, and no
    // half-built backend exists.
    auto content = std::make_shared<const TRtfContent>(TRtfReader::read(data, fileName, stories));
    return std::unique_ptr<TRtfBackend>(new TRtfBackend(data, fileName, std::move(content), stories));
}

QString TRtfBackend::displayName() const
{
    return FFileName.isEmpty() ? QStringLiteral("new RTF document") : FFileName;
}

int TRtfBackend::segmentAt(int pos) const
{
    return FContent->segmentAt(pos);
}

// Any range with start below 0, end before start or end past the text is refused. Empty text gives
// a default format.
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
    // An empty range takes the format of one character: the one at start, or the last one when
    // start is the end. For example, with 10 characters, 10..10 becomes 9..10.
    if (start == end) {
        if (start == length)
            --start;
        end = start + 1;
    }
    std::vector<int> states;
    std::vector<int> marks;
    const auto &segments = FContent->Segments;
    // Begins at the segment holding start and takes every segment that starts before end.
    for (int i = segmentAt(start); i < int(segments.size()) && segments[size_t(i)].TextStart < end; ++i) {
        const TRtfSegment &s = segments[size_t(i)];
        // Marks only count when the span holds nothing else.
        if (s.Type == TRtfSegment::Text || s.Type == TRtfSegment::Single)
            states.push_back(s.CharState);
        else
            marks.push_back(s.CharState);
    }
    // When the span holds only marks, their states are used instead.
    if (states.empty())
        states = marks;

    // The result starts from the first state. Only neighbouring repeats are skipped, so a state
    // that comes back after another one is merged again, which changes nothing.
    TCharFormat format = FContent->format(states.front());
    // Any attribute that differs between states becomes wdUndefined and stays so. Name and size
    // keep the first value and raise a Mixed flag instead.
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
    // Throws before anything is spliced when the batch is out of range, overlapping or crosses a
    // story boundary.
    const std::vector<const TEdit *> order = checkedEdits(edits);
    std::optional<QByteArray> out = TRtfSplicer(FData, *FContent, displayName()).apply(order);
    // When the splicer returns no bytes, the document is left exactly as it was.
    if (!out)
        return;
    std::shared_ptr<const TRtfContent> next;
    try {
        // A read error on the spliced bytes is reported as a write failure. FData and FContent
        // still hold the old document, because they are assigned only after the read succeeds.
        next = std::make_shared<const TRtfContent>(TRtfReader::read(*out, FFileName, FStories));
    } catch (const EWordError &e) {
        throw EWordError(WordConst::ErrWriteFailed,
                         displayName() + QStringLiteral(": the edits could not be applied (") + e.message()
                             + QLatin1Char(')'));
    }
    FData = std::move(*out);
    FContent = std::move(next);
}

std::vector<const TEdit *> TRtfBackend::checkedEdits(const std::vector<TEdit> &edits) const
{
    const TRtfContent &content = *FContent;
    const int length = int(content.Text.size());
    // Edits are handled as pointers into the caller's vector in position order, so that vector
    // must outlive the returned order.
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
    // Each fault kind becomes an ErrOutOfRange error that names the document and the offending
    // positions.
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
    // Any format other than .docx writes the stored bytes unchanged.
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
    // Without other stories, the main flow is the whole flow.
    if (FContent->StoryStarts.empty())
        return ExportFlow();
    // The other stories follow the main one in every list: cut them off a copy.
    const int end = FContent->StoryStarts.front();
    // The copy is trimmed at the first story start. Segments and marks that begin there or later
    // are dropped, and the story lists are emptied, so the builder sees only the main text.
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
    // A case-sensitive prefix test on the opening bytes, without checking the version number after
    // it.
    return head.startsWith("{\\rtf");
}

std::unique_ptr<IDocumentBackend> OpenRtfBackend(const QString &path)
{
    // Opens with the default story setting, main text only.
    return TRtfBackend::open(path);
}

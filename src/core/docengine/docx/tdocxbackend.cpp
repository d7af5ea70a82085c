/*
 * Implements the .docx document behind IDocumentBackend. Opening or creating reads the package,
 * finds the main part, parses it in place, checks it is a Word document, builds its styles from
 * the styles and theme parts, loads the other story parts when all stories were asked for, and
 * sets up the text index and tree editor, which both keep references to FW and the styles. Reads
 * go through ensureIndex, which rebuilds the index only when it is not valid. Apply checks a whole
 * batch before changing anything, then edits from the end backwards. Saving serialises the main
 * part, plus any edited story parts, into the package.
 */
#include "core/docengine/docx/tdocxbackend.h"

#include "core/docengine/docx/blankdocx.h"
#include "core/docengine/docx/docxbackend.h"
#include "core/docengine/docx/docxflowexport.h"
#include "core/docengine/docx/tdocxstorywalker.h"
#include "core/docengine/docx/tdocxstyles.h"
#include "core/docengine/docx/tdocxwriter.h"
#include "core/docengine/editbatch.h"
#include "core/docengine/savedocument.h"

#include <cstring>

std::unique_ptr<IDocumentBackend> OpenDocxBackend(const QString &path, const QString &reportedName, TStories stories)
{
    return TDocxBackend::open(path, reportedName, stories);
}

std::unique_ptr<IDocumentBackend> NewDocxBackend()
{
    return TDocxBackend::create();
}

TDocxBackend::TDocxBackend(TDocxPackage package, QString fileName)
    : FPackage(std::move(package)), FFileName(std::move(fileName))
{
}

TDocxBackend::~TDocxBackend() = default;

QString TDocxBackend::displayName() const
{
    return FFileName.isEmpty() ? QStringLiteral("new document") : FFileName;
}

// Never returns; the message leads with the document's name.
void TDocxBackend::fail(int code, const QString &problem) const
{
    throw EWordError(code, displayName() + QStringLiteral(": ") + problem);
}

std::unique_ptr<TDocxBackend> TDocxBackend::open(const QString &path, const QString &reportedName, TStories stories)
{
    // An empty reported name falls back to the path, so messages and FileName() still name the
    // file.
    std::unique_ptr<TDocxBackend> document(
        new TDocxBackend(TDocxPackage::fromFile(path), reportedName.isEmpty() ? path : reportedName));
    document->FAllStories = stories == TStories::All;
    document->load();
    return document;
}

std::unique_ptr<TDocxBackend> TDocxBackend::create()
{
    // The empty file name makes displayName report "new document".
    std::unique_ptr<TDocxBackend> document(
        new TDocxBackend(TDocxPackage::fromBytes(BlankDocxPackage(), QStringLiteral("new document")), QString()));
    document->load();
    return document;
}

// Order matters: FW must come from the root before any name lookup, and FStyles must exist before
// the index and editor that refer to it. FDocumentBytes is kept as a member because the DOM parsed
// in place points into it.
void TDocxBackend::load()
{
    FDocumentPart = locateMainPart();
    FDocumentBytes = FPackage.read(FDocumentPart);
    FDocument = DocxXml::parsePartInPlace(FDocumentBytes, displayName(), FDocumentPart);
    // Kept as a size hint for the story walker's reservation and for the writer when the part is
    // serialised.
    FPartBytes = FDocumentBytes.size();
    const pugi::xml_node root = FDocument->document_element();
    FW = TWNames(root);
    // Checked by local name under the part's own prefix, so a document using another prefix still
    // passes.
    if (!FW.is(root, "document") || !FW.child(root, "body"))
        fail(WordConst::ErrBadFile, FDocumentPart + QStringLiteral(" is not the main part of a Word document"));
    // Either pointer is null when the relationships part, the relationship or its target is
    // missing.
    const auto styles = readRelatedPart(FDocumentPart, "/styles");
    const auto theme = readRelatedPart(FDocumentPart, "/theme");
    FStyles = std::make_shared<const TDocxStyles>(styles.get(), theme.get());
    if (FAllStories)
        FStoryParts.load(FPackage, FDocumentPart, FW, displayName());
    FIndex = std::make_unique<TDocxTextIndex>(FW, *FStyles);
    FEditor = std::make_unique<TDocxTreeEditor>(FW, *FStyles, *FIndex);
}

// The root relationships come first; only when none names a part the package holds does it fall
// back to word/document.xml, and it fails when that is missing too.
QString TDocxBackend::locateMainPart() const
{
    const QString rootRels = QStringLiteral("_rels/.rels");
    if (FPackage.contains(rootRels)) {
        const auto rels = DocxXml::parsePart(FPackage.read(rootRels), displayName(), rootRels);
        for (const pugi::xml_node &rel : rels->document_element().children("Relationship")) {
            if (!DocxXml::endsWith(rel.attribute("Type").value(), "/officeDocument"))
                continue;
            const QString target =
                DocxXml::resolveTarget(QString(), QString::fromUtf8(rel.attribute("Target").value()));
            if (FPackage.contains(target))
                return target;
        }
    }
    const QString usual = QStringLiteral("word/document.xml");
    if (!FPackage.contains(usual))
        fail(WordConst::ErrBadFile, QStringLiteral("not a Word document (word/document.xml is missing)"));
    return usual;
}

// Parses the first internal target of the given type that the package holds; null when the
// relationships part, such a relationship or its target is missing. Malformed XML in either part
// still throws.
std::unique_ptr<pugi::xml_document> TDocxBackend::readRelatedPart(const QString &sourcePart,
                                                                  const char *typeSuffix) const
{
    const QString relsPath = DocxXml::relsPathOf(sourcePart);
    if (!FPackage.contains(relsPath))
        return nullptr;
    const auto rels = DocxXml::parsePart(FPackage.read(relsPath), displayName(), relsPath);
    for (const pugi::xml_node &rel : rels->document_element().children("Relationship")) {
        if (!DocxXml::endsWith(rel.attribute("Type").value(), typeSuffix)
            || std::strcmp(rel.attribute("TargetMode").value(), "External") == 0)
            continue;
        const QString target = DocxXml::resolveTarget(sourcePart, QString::fromUtf8(rel.attribute("Target").value()));
        if (FPackage.contains(target))
            return DocxXml::parsePart(FPackage.read(target), displayName(), target);
    }
    return nullptr;
}

// The main body is walked first, so its text starts at 0; other stories follow only when all were
// loaded.
void TDocxBackend::ensureIndex()
{
    if (FIndex->isValid())
        return;
    TDocxStoryWalker walker(FW, FStyles->defaultTableStyle());
    walker.reserveFor(FPartBytes);
    const pugi::xml_node root = FDocument->document_element();
    walker.mainStory(FW.child(root, "body"));
    if (FAllStories)
        FStoryParts.walk(walker, FW, root);
    FIndex->assign(walker.take());
}

const QString &TDocxBackend::Text()
{
    ensureIndex();
    return FIndex->text();
}

std::vector<int> TDocxBackend::StoryStarts()
{
    ensureIndex();
    return FIndex->storyStarts();
}

TCharFormat TDocxBackend::Format(int start, int end)
{
    ensureIndex();
    return FIndex->format(start, end);
}

void TDocxBackend::Apply(std::vector<TEdit> edits)
{
    ensureIndex();
    const int length = FIndex->length();
    // The pointers point into edits, which lives for the whole call.
    const std::vector<const TEdit *> order = EditsByPosition(edits);
    // Check the whole batch first, so that a bad edit changes nothing. An
    // insertion where another edit starts would have to find its place in
    // text that edit has already replaced; stories live in different parts
    // or elements, so one edit cannot join them.
    if (const auto fault = FindEditBatchFault(order, length, FIndex->storyStarts())) {
        // Each case ends in fail, which never returns, so no break is needed.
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
    // An empty batch passes the check and changes nothing: the index stays valid and FEdited stays
    // unset.
    if (!edits.empty())
        applyBatch(order);
}

void TDocxBackend::applyBatch(const std::vector<const TEdit *> &order)
{
    // From here on the edits find their places by the segments alone.
    FIndex->invalidate();
    FEdited = true;
    // Which parts change, before any edit moves the elements the index names.
    if (!FStoryParts.empty() && FIndex->length() > 0)
        for (const TEdit *edit : order)
            FStoryParts.markEdited(FIndex->segmentAt(edit->Start).Node);
    // From the highest position down: an edit only changes the tree at and
    // after its start, and splits keep the lower part in the original
    // element, so the index stays right for every edit still to come.
    int appliedFrom = FIndex->length() + 1;
    for (auto e = order.rbegin(); e != order.rend(); ++e) {
        FEditor->applyEdit(**e, appliedFrom);
        appliedFrom = (*e)->Start;
    }
}

// The package is copied, and reset copies the whole DOM into memory of its own, so the copy needs
// no FDocumentBytes. A fresh index and editor are bound to the copy's own FW and styles, not the
// source's.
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
    copy->FStoryParts = FStoryParts.copy();
    copy->FIndex = std::make_unique<TDocxTextIndex>(copy->FW, *copy->FStyles);
    copy->FEditor = std::make_unique<TDocxTreeEditor>(copy->FW, *copy->FStyles, *copy->FIndex);
    return copy;
}

std::vector<TOtherStory> TDocxBackend::OtherStories()
{
    // The package is passed here, not FStoryParts, so this call has what it needs even when only
    // the main story was loaded.
    return TDocxStoryParts::readAll(FPackage, FDocumentPart, FDocument->document_element(), displayName());
}

TFlowDocument TDocxBackend::ExportFlow()
{
    ensureIndex();
    return DocxExportFlow(*FIndex, FW, FIndex->length(), FAllStories);
}

TFlowDocument TDocxBackend::ExportMainFlow()
{
    ensureIndex();
    const std::vector<int> &starts = FIndex->storyStarts();
    // The main story ends where the first other story starts; with no other stories it is the
    // whole text.
    return DocxExportFlow(*FIndex, FW, starts.empty() ? FIndex->length() : starts.front(), FAllStories);
}

QByteArray TDocxBackend::packageBytes()
{
    // An index left stale by edits is rebuilt when next asked for; until then
    // its memory is better given to the package being written.
    if (!FIndex->isValid())
        FIndex->release();
    TDocxWriter writer(FPackage, FW);
    writer.addPart(FDocumentPart, *FDocument, FPartBytes);
    // Story parts are written only after edits with all stories loaded, and only the edited ones;
    // the text box fallbacks are synced only on that path.
    if (!FAllStories || !FEdited)
        return writer.bytes();
    for (const TDocxStoryParts::TPart &part : FStoryParts.parts())
        if (part.Edited)
            writer.addPart(part.Name, *part.Document);
    writer.syncTextBoxFallbacks();
    return writer.bytes();
}

void TDocxBackend::SaveAs(const QString &path, TSaveFormat format)
{
    // Only RTF is refused; any other format gets the .docx package bytes.
    if (format == TSaveFormat::Rtf)
        throw EWordError(WordConst::ErrUnsupported,
                         path + QStringLiteral(": saving a .docx document as RTF is not supported"));
    WriteDocumentBytes(path, packageBytes());
}

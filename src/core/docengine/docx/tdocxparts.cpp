// The main part, the parts it relates to, and the other stories of the
// package, read when the document opens and indexed after the main text.
#include "tdocxbackend.h"

#include "docxstoryparts.h"
#include "tdocxstorywalker.h"
#include "tdocxtree.h"

#include "core/docengine/editbatch.h"

#include <algorithm>
#include <cstring>

namespace {

using DocxTree::forEachElementBelow;
using DocxXml::endsWith;
using DocxXml::isFallback;
using DocxXml::relsPathOf;
using DocxXml::resolveTarget;

// The text boxes below root that are not fallback copies, outer boxes
// before the boxes inside them.
std::vector<pugi::xml_node> textBoxesBelow(const TWNames &w, const pugi::xml_node &root)
{
    std::vector<pugi::xml_node> boxes;
    forEachElementBelow(root, [&](const pugi::xml_node &n) {
        if (isFallback(n))
            return false;
        if (w.is(n, "txbxContent"))
            boxes.push_back(n);
        return true;
    });
    return boxes;
}

} // namespace

QString TDocxBackend::locateMainPart() const
{
    const QString usual = QStringLiteral("word/document.xml");
    const QString rootRels = QStringLiteral("_rels/.rels");
    if (FPackage.contains(rootRels)) {
        const auto rels = DocxXml::parsePart(FPackage.read(rootRels), displayName(), rootRels);
        const QString target = DocxOfficeDocument(*rels, FPackage);
        if (!target.isEmpty())
            return target;
    }
    if (!FPackage.contains(usual))
        fail(WordConst::ErrBadFile, QStringLiteral("not a Word document (word/document.xml is missing)"));
    return usual;
}

std::unique_ptr<pugi::xml_document> TDocxBackend::readRelatedPart(const QString &sourcePart,
                                                                  const char *typeSuffix) const
{
    const QString relsPath = relsPathOf(sourcePart);
    if (!FPackage.contains(relsPath))
        return nullptr;
    const auto rels = DocxXml::parsePart(FPackage.read(relsPath), displayName(), relsPath);
    for (const pugi::xml_node &rel : rels->document_element().children("Relationship")) {
        if (!endsWith(rel.attribute("Type").value(), typeSuffix)
            || std::strcmp(rel.attribute("TargetMode").value(), "External") == 0)
            continue;
        const QString target = resolveTarget(sourcePart, QString::fromUtf8(rel.attribute("Target").value()));
        if (FPackage.contains(target))
            return DocxXml::parsePart(FPackage.read(target), displayName(), target);
    }
    return nullptr;
}

void TDocxBackend::loadStoryParts()
{
    FStoryParts.clear();
    const QString relsPath = relsPathOf(FDocumentPart);
    if (!FPackage.contains(relsPath))
        return;
    const auto rels = DocxXml::parsePart(FPackage.read(relsPath), displayName(), relsPath);
    for (const TDocxStoryPart &story : DocxStoryParts(*rels, FDocumentPart, FPackage)) {
        if (story.Kind == TStoryKind::Comment)
            continue; // comments are never filled
        TStoryPart part;
        part.Name = story.Name;
        part.Kind = story.Kind;
        part.Bytes = FPackage.read(story.Name);
        part.Document = DocxXml::parsePartInPlace(part.Bytes, displayName(), story.Name);
        // Edits make elements with the main part's prefix; a part that
        // binds the namespace to another one is left as it is.
        if (TWNames(part.Document->document_element()).q("p") != FW.q("p"))
            continue;
        FStoryParts.push_back(std::move(part));
    }
}

void TDocxBackend::indexOtherStories(TWalker &walker)
{
    FStoryStarts.clear();
    const auto story = [&](const pugi::xml_node &container) {
        const qsizetype start = walker.Text.size();
        const size_t segments = walker.Segments.size();
        walker.blocks(container);
        // A story without text holds no tag; leaving it out keeps the
        // preview free of empty paragraphs.
        if (IsBlankStory(QStringView(walker.Text).mid(start))) {
            walker.Text.truncate(start);
            walker.Segments.erase(walker.Segments.begin() + qsizetype(segments), walker.Segments.end());
            return;
        }
        FStoryStarts.push_back(int(start));
    };
    const auto boxesOf = [&](const pugi::xml_node &root) {
        for (const pugi::xml_node &box : textBoxesBelow(FW, root))
            story(box);
    };
    for (const TStoryPart &part : FStoryParts) {
        const pugi::xml_node root = part.Document->document_element();
        if (!part.holdsNotes()) {
            story(root);
        } else {
            for (const pugi::xml_node &note : root.children()) {
                if ((FW.is(note, "footnote") || FW.is(note, "endnote")) && IsDocxNote(FW, note))
                    story(note);
            }
        }
        boxesOf(root);
    }
    boxesOf(FDocument->document_element());
}

/*
 * Finds the header, footer, note and comment parts that the main part's relationships name, and
 * reads the stories they hold. storyPartNames turns the relationships into kind and part-name
 * pairs. forEachStoryOf picks out each story element of a part by its kind, and
 * forEachTextBoxBelow picks out the text box contents. load parses the parts that are filled into
 * FParts, so it must run before walk, markEdited, parts or copy give anything. readAll makes the
 * same walk without keeping any state: it parses each part, reads it and drops it, and leaves out
 * parts that fail where load would throw.
 */
#include "core/docengine/docx/tdocxstoryparts.h"

#include "core/docengine/docx/docxtree.h"
#include "core/docengine/docx/tdocxpackage.h"
#include "core/docengine/docx/tdocxstorywalker.h"
#include "core/docengine/idocumentbackend.h"

#include <algorithm>
#include <cstring>

namespace {

using DocxTree::forEachElementBelow;
using DocxXml::endsWith;
using DocxXml::isFallback;

// One story part found through a relationship: its kind and its resolved name in the package.
struct TPartName {
    TStoryKind Kind = TStoryKind::Header;
    QString Name;
};

// The headers, footers, footnotes, endnotes and comments that the main
// part's relationships name, in that order, each kind in the order the
// relationships name its parts. A part comes once, as the kind it is first
// named as; external targets, the main part itself and parts the package
// lacks are left out.
std::vector<TPartName> storyPartNames(const TDocxPackage &package, const QString &mainPart, const QString &displayName)
{
    // A main part without a relationships part names no stories, so the list is empty.
    const QString relsPath = DocxXml::relsPathOf(mainPart);
    if (!package.contains(relsPath))
        return {};
    // A relationships part that is not well-formed throws from here; load lets that reach its
    // caller, while readAll catches EWordError around the whole call.
    const auto rels = DocxXml::parsePart(package.read(relsPath), displayName, relsPath);
    static const struct {
        const char *Suffix;
        TStoryKind Kind;
    } kinds[] = {{"/header", TStoryKind::Header},
                 {"/footer", TStoryKind::Footer},
                 {"/footnotes", TStoryKind::Footnote},
                 {"/endnotes", TStoryKind::Endnote},
                 {"/comments", TStoryKind::Comment}};
    std::vector<TPartName> parts;
    // Kinds form the outer loop, so the result is grouped by kind. For example, relationships
    // naming footer1, header1 and header2 give header1, header2, footer1.
    for (const auto &kind : kinds) {
        for (const pugi::xml_node &rel : rels->document_element().children("Relationship")) {
            // The kind is judged only by the end of the Type URI. External targets are never
            // package parts.
            if (!endsWith(rel.attribute("Type").value(), kind.Suffix)
                || std::strcmp(rel.attribute("TargetMode").value(), "External") == 0)
                continue;
            const QString target = DocxXml::resolveTarget(mainPart, QString::fromUtf8(rel.attribute("Target").value()));
            // Because kinds are visited in table order, a target named under two kinds keeps the
            // kind that comes first in the table.
            const bool seen = target == mainPart
                || std::any_of(parts.cbegin(), parts.cend(), [&](const TPartName &p) { return p.Name == target; });
            // Only targets that are present in the package are kept, so later reads of them do not
            // miss.
            if (!seen && package.contains(target))
                parts.push_back({kind.Kind, target});
        }
    }
    return parts;
}

// The elements of a part that each hold one story: the root of a header or
// footer, each note (separators are the notes' dividing lines, not notes),
// each comment.
template<typename F>
void forEachStoryOf(const TWNames &w, TStoryKind kind, const pugi::xml_node &root, F &&f)
{
    // Each story element is passed to f in document order; f may be called zero or more times for
    // notes and comments.
    switch (kind) {
    case TStoryKind::Footnote:
    case TStoryKind::Endnote:
        for (const pugi::xml_node &note : root.children()) {
            if (!w.is(note, "footnote") && !w.is(note, "endnote"))
                continue;
            // A note without a type attribute gives an empty value and counts as a story. Both
            // continuationSeparator and continuationNotice are caught by the prefix test.
            const QByteArray type(w.attr(note, "type").value());
            if (type != "separator" && !type.startsWith("continuation"))
                f(note);
        }
        return;
    case TStoryKind::Comment:
        for (const pugi::xml_node &comment : root.children())
            if (w.is(comment, "comment"))
                f(comment);
        return;
    case TStoryKind::Header:
    case TStoryKind::Footer:
    // A header or footer is one story, which is its whole root element.
    case TStoryKind::TextBox: f(root); return;
    }
}

// The text boxes below root that are not fallback copies, outer boxes
// before the boxes inside them.
template<typename F>
void forEachTextBoxBelow(const TWNames &w, const pugi::xml_node &root, F &&f)
{
    // At a fallback copy the callback answers false and reports no box inside it, so content that
    // has an alternate form is not read twice. At txbxContent it answers true, so boxes nested
    // inside it follow their outer box.
    forEachElementBelow(root, [&](const pugi::xml_node &n) {
        if (isFallback(n))
            return false;
        if (w.is(n, "txbxContent"))
            f(n);
        return true;
    });
}

} // namespace

void TDocxStoryParts::load(const TDocxPackage &package, const QString &mainPart, const TWNames &w,
                           const QString &displayName)
{
    // Clearing first makes a second load replace the parts instead of adding to them.
    FParts.clear();
    for (const TPartName &story : storyPartNames(package, mainPart, displayName)) {
        if (story.Kind == TStoryKind::Comment)
            continue; // comments are never filled
        TPart part;
        part.Name = story.Name;
        part.Kind = story.Kind;
        // Document is parsed inside Bytes, so the part keeps Bytes for as long as it keeps
        // Document.
        part.Bytes = package.read(story.Name);
        part.Document = DocxXml::parsePartInPlace(part.Bytes, displayName, story.Name);
        // If the part writes the main namespace with a different prefix, its qualified name for p
        // differs from the main part's. Such a part is parsed but not kept, so it is neither
        // walked nor saved.
        if (TWNames(part.Document->document_element()).q("p") != w.q("p"))
            continue;
        FParts.push_back(std::move(part));
    }
}

void TDocxStoryParts::walk(TDocxStoryWalker &walker, const TWNames &w, const pugi::xml_node &mainRoot) const
{
    // Every container goes through otherStory, so blank stories leave no text and take no
    // StoryStarts entry.
    const auto story = [&walker](const pugi::xml_node &container) { walker.otherStory(container); };
    for (const TPart &part : FParts) {
        const pugi::xml_node root = part.Document->document_element();
        forEachStoryOf(w, part.Kind, root, story);
        forEachTextBoxBelow(w, root, story);
    }
    // The main part's text boxes come after every story part's stories, which matches the order
    // readAll produces.
    forEachTextBoxBelow(w, mainRoot, story);
}

void TDocxStoryParts::markEdited(const pugi::xml_node &node)
{
    // root() gives the document node that holds node, which is compared with each part's document.
    // A node in the main part matches none of them, and nothing changes.
    const pugi::xml_node root = node.root();
    for (TPart &part : FParts)
        if (root == *part.Document) {
            part.Edited = true;
            return;
        }
}

TDocxStoryParts TDocxStoryParts::copy() const
{
    TDocxStoryParts copy;
    for (const TPart &part : FParts) {
        TPart own;
        own.Name = part.Name;
        own.Kind = part.Kind;
        own.Edited = part.Edited;
        own.Document = std::make_unique<pugi::xml_document>();
        // reset fills the new document with a copy of the source tree. Bytes is left empty in the
        // copy.
        own.Document->reset(*part.Document);
        copy.FParts.push_back(std::move(own));
    }
    return copy;
}

std::vector<TOtherStory> TDocxStoryParts::readAll(const TDocxPackage &package, const QString &mainPart,
                                                  const pugi::xml_node &mainRoot, const QString &displayName)
{
    std::vector<TOtherStory> stories;
    // For each kind this builds a callback that walks one container with a fresh walker and no
    // default table style. A story that walked out blank has no StoryStarts entry and is skipped,
    // so only stories with text are kept.
    const auto reader = [&stories](const TWNames &w, TStoryKind kind) {
        return [&stories, &w, kind](const pugi::xml_node &container) {
            TDocxStoryWalker walker(w, QString());
            walker.otherStory(container);
            TDocxWalkResult text = walker.take();
            if (!text.StoryStarts.empty())
                stories.push_back({kind, std::move(text.Text)});
        };
    };
    std::vector<TPartName> names;
    // If the relationships cannot be read, names stays empty, and the main part's text boxes are
    // still read below.
    try {
        names = storyPartNames(package, mainPart, displayName);
    } catch (const EWordError &) {
        // Relationships that cannot be read name no story the program fills.
    }
    for (const TPartName &name : names) {
        std::unique_ptr<pugi::xml_document> part;
        try {
            // This is a plain parse rather than an in-place one, so the document does not depend
            // on a buffer that goes out of scope.
            part = DocxXml::parsePart(package.read(name.Name), displayName, name.Name);
        } catch (const EWordError &) {
            continue;
        }
        const pugi::xml_node root = part->document_element();
        // The names are built from each part's own root. Unlike load, this keeps parts that bind
        // the main namespace to another prefix, and it keeps comments too.
        const TWNames w(root);
        forEachStoryOf(w, name.Kind, root, reader(w, name.Kind));
        forEachTextBoxBelow(w, root, reader(w, TStoryKind::TextBox));
    }
    const TWNames w(mainRoot);
    forEachTextBoxBelow(w, mainRoot, reader(w, TStoryKind::TextBox));
    return stories;
}

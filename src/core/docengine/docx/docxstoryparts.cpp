/*
 * Finds the parts of a .docx package from its relationships: the main part named by the root
 * relationships, and the header, footer, note and comment parts named by the main part's
 * relationships. Each target is resolved to a name inside the package and kept only when the
 * package holds it. IsDocxNote then tells real notes from the separator entries inside a notes
 * part.
 */
#include "docxstoryparts.h"

#include "tdocxpackage.h"

#include <algorithm>
#include <cstring>

using DocxXml::endsWith;

QString DocxOfficeDocument(const pugi::xml_document &rootRels, const TDocxPackage &package)
{
    for (const pugi::xml_node &rel : rootRels.document_element().children("Relationship")) {
        if (!endsWith(rel.attribute("Type").value(), "/officeDocument"))
            continue;
        // Root relationships resolve against the package root, so an empty source part is passed.
        const QString target = DocxXml::resolveTarget(QString(), QString::fromUtf8(rel.attribute("Target").value()));
        if (package.contains(target))
            return target;
    }
    return {};
}

std::vector<TDocxStoryPart> DocxStoryParts(const pugi::xml_document &rels, const QString &mainPart,
                                           const TDocxPackage &package)
{
    static const struct {
        const char *Suffix;
        TStoryKind Kind;
    } kinds[] = {{"/header", TStoryKind::Header},
                 {"/footer", TStoryKind::Footer},
                 {"/footnotes", TStoryKind::Footnote},
                 {"/endnotes", TStoryKind::Endnote},
                 {"/comments", TStoryKind::Comment}};
    std::vector<TDocxStoryPart> parts;
    // Kinds form the outer loop, so the result is grouped by kind in the table's order; a part
    // named both as header and as footer stays a header, because the seen check skips it on the
    // later pass.
    for (const auto &kind : kinds) {
        for (const pugi::xml_node &rel : rels.document_element().children("Relationship")) {
            if (!endsWith(rel.attribute("Type").value(), kind.Suffix)
                || std::strcmp(rel.attribute("TargetMode").value(), "External") == 0)
                continue;
            const QString target = DocxXml::resolveTarget(mainPart, QString::fromUtf8(rel.attribute("Target").value()));
            const bool seen = target == mainPart
                || std::any_of(parts.cbegin(), parts.cend(), [&](const TDocxStoryPart &p) { return p.Name == target; });
            if (!seen && package.contains(target))
                parts.push_back({kind.Kind, target});
        }
    }
    return parts;
}

bool IsDocxNote(const TWNames &w, const pugi::xml_node &note)
{
    const QByteArray type(w.attr(note, "type").value());
    // Any type starting with continuation is dropped too; an element with no type attribute reads
    // as empty and counts as a note.
    return type != "separator" && !type.startsWith("continuation");
}

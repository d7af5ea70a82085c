/*
 * Collects the XML parts that edits changed and turns them, with the package, into the bytes of
 * the new file. Parts are held by pointer, so every document given to addPart must outlive
 * bytes(). syncTextBoxFallbacks changes those same documents in place, so its copies reach the
 * output only when it runs before bytes() serialises them.
 */
#include "core/docengine/docx/tdocxwriter.h"

#include "core/docengine/docx/docxtree.h"
#include "core/docengine/docx/tdocxpackage.h"

namespace {

using DocxTree::forEachElementBelow;
using DocxXml::endsWith;
using DocxXml::isAlternateContent;
using DocxXml::isFallback;

} // namespace

void TDocxWriter::syncTextBoxFallbacks()
{
    const auto boxesIn = [this](const pugi::xml_node &node) {
        std::vector<pugi::xml_node> boxes;
        forEachElementBelow(node, [&](const pugi::xml_node &n) {
            if (FW.is(n, "txbxContent"))
                boxes.push_back(n);
            return true;
        });
        return boxes;
    };
    // A fallback gets the filled copy of its choice's text box when each
    // holds exactly one; anything more tangled keeps its fallback as it was.
    const auto sync = [&](const pugi::xml_node &root) {
        forEachElementBelow(root, [&](const pugi::xml_node &n) {
            if (!isAlternateContent(n))
                return true;
            // Boxes come from the first Choice branch only, while a later fallback branch replaces
            // the boxes of an earlier one.
            std::vector<pugi::xml_node> chosen, fallback;
            for (const pugi::xml_node &branch : n.children()) {
                if (isFallback(branch))
                    fallback = boxesIn(branch);
                else if (chosen.empty() && endsWith(branch.name(), "Choice"))
                    chosen = boxesIn(branch);
            }
            // A choice holding two boxes against one in the fallback leaves the fallback
            // untouched.
            if (chosen.size() == 1 && fallback.size() == 1) {
                pugi::xml_node target = fallback.front();
                // Emptied first so the copied children replace the old text instead of following
                // it.
                while (target.first_child())
                    target.remove_child(target.first_child());
                for (const pugi::xml_node &child : chosen.front().children())
                    target.append_copy(child);
            }
            return false;
        });
    };
    // Only parts added so far are synced.
    for (const TPart &part : FParts)
        sync(part.Document->document_element());
}

void TDocxWriter::addPart(const QString &name, pugi::xml_document &document, qsizetype sizeHint)
{
    // Keeps a pointer, not a copy: the caller owns the document.
    FParts.push_back({name, &document, sizeHint});
}

QByteArray TDocxWriter::bytes() const
{
    std::vector<std::pair<QString, QByteArray>> entries;
    entries.reserve(FParts.size());
    for (const TPart &part : FParts)
        entries.emplace_back(part.Name, DocxXml::serialise(*part.Document, part.SizeHint));
    return FPackage.withEntries(entries);
}

// The package bytes that SaveAs writes: the edited parts, and the fallback
// copies of text boxes brought in line with them.
#include "tdocxbackend.h"

#include "tdocxtree.h"

namespace {

using DocxTree::forEachElementBelow;
using DocxXml::endsWith;
using DocxXml::isAlternateContent;
using DocxXml::isFallback;

} // namespace

void TDocxBackend::syncTextBoxFallbacks()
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
            std::vector<pugi::xml_node> chosen, fallback;
            for (const pugi::xml_node &branch : n.children()) {
                if (isFallback(branch))
                    fallback = boxesIn(branch);
                else if (chosen.empty() && endsWith(branch.name(), "Choice"))
                    chosen = boxesIn(branch);
            }
            if (chosen.size() == 1 && fallback.size() == 1) {
                pugi::xml_node target = fallback.front();
                while (target.first_child())
                    target.remove_child(target.first_child());
                for (const pugi::xml_node &child : chosen.front().children())
                    target.append_copy(child);
            }
            return false;
        });
    };
    sync(FDocument->document_element());
    for (const TStoryPart &part : FStoryParts)
        sync(part.Document->document_element());
}

QByteArray TDocxBackend::packageBytes()
{
    // An index left stale by edits is rebuilt when next asked for; until then
    // its memory is better given to the package being written.
    if (!FIndexValid) {
        FText = QString();
        FSegments = {};
        FPlaces = {};
        FPropsCache = {};
        FLastPara = {};
        FLastSegment = 0;
    }
    if (!FAllStories || !FEdited)
        return FPackage.withEntry(FDocumentPart, DocxXml::serialise(*FDocument, FPartBytes));
    syncTextBoxFallbacks();
    QByteArray bytes = FPackage.withEntry(FDocumentPart, DocxXml::serialise(*FDocument, FPartBytes));
    for (const TStoryPart &part : FStoryParts)
        if (part.Edited)
            bytes =
                TDocxPackage::fromBytes(bytes, displayName()).withEntry(part.Name, DocxXml::serialise(*part.Document));
    return bytes;
}

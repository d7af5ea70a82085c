// The stories of a .docx package besides the main text, read through the
// package's public interface only.
#include "core/docengine/otherstories.h"

#include "core/docengine/idocumentbackend.h"
#include "docxstoryparts.h"
#include "tdocxpackage.h"
#include "tdocxxml.h"

#include <cstring>

namespace {

const QString kRootRels = QStringLiteral("_rels/.rels");

using DocxXml::isFallback;

class TDocxStories {
public:
    explicit TDocxStories(const TDocxPackage &package) : FPackage(package) {}

    std::vector<TOtherStory> read()
    {
        const QString mainPart = locateMainPart();
        if (const auto rels = parse(DocxXml::relsPathOf(mainPart)))
            for (const TDocxStoryPart &part : DocxStoryParts(*rels, mainPart, FPackage))
                readPart(part);
        // The main part is the largest by far: parsed again only when it
        // has a text box at all.
        if (FPackage.contains(mainPart) && FPackage.read(mainPart).contains("txbxContent")) {
            if (const auto main = parse(mainPart)) {
                const TWNames w(main->document_element());
                textBoxes(w, main->document_element());
            }
        }
        return std::move(FStories);
    }

private:
    const TDocxPackage &FPackage;
    std::vector<TOtherStory> FStories;

    std::unique_ptr<pugi::xml_document> parse(const QString &part) const
    {
        if (!FPackage.contains(part))
            return nullptr;
        try {
            return DocxXml::parsePart(FPackage.read(part), FPackage.displayName(), part);
        } catch (const EWordError &) {
            // The main text opened without this part; what it holds is
            // never filled, so it is simply not checked.
            return nullptr;
        }
    }

    QString locateMainPart() const
    {
        if (const auto rels = parse(kRootRels)) {
            const QString target = DocxOfficeDocument(*rels, FPackage);
            if (!target.isEmpty())
                return target;
        }
        return QStringLiteral("word/document.xml");
    }

    void readPart(const TDocxStoryPart &part)
    {
        const auto xml = parse(part.Name);
        if (!xml)
            return;
        const pugi::xml_node root = xml->document_element();
        const TWNames w(root);
        switch (part.Kind) {
        case TStoryKind::Header:
        case TStoryKind::Footer: add(part.Kind, w, root); return;
        case TStoryKind::Footnote:
        case TStoryKind::Endnote: {
            const char *item = part.Kind == TStoryKind::Footnote ? "footnote" : "endnote";
            for (const pugi::xml_node &note : root.children(w.q(item).c_str()))
                if (IsDocxNote(w, note))
                    add(part.Kind, w, note);
            return;
        }
        case TStoryKind::Comment:
            for (const pugi::xml_node &comment : root.children(w.q("comment").c_str()))
                add(part.Kind, w, comment);
            return;
        case TStoryKind::TextBox: return;
        }
    }

    void add(TStoryKind kind, const TWNames &w, const pugi::xml_node &node)
    {
        TOtherStory story{kind, {}};
        appendText(w, node, story.Text);
        if (!story.Text.isEmpty())
            FStories.push_back(std::move(story));
    }

    // Text boxes of the main part, outermost first; a box inside a box is
    // part of the outer one's text.
    void textBoxes(const TWNames &w, const pugi::xml_node &node)
    {
        for (const pugi::xml_node &child : node.children()) {
            if (child.type() != pugi::node_element || isFallback(child))
                continue;
            if (w.is(child, "txbxContent"))
                add(TStoryKind::TextBox, w, child);
            else
                textBoxes(w, child);
        }
    }

    // The text as the main text would show it: paragraphs end with CR;
    // deleted text, field instructions and fallback copies are left out.
    static void appendText(const TWNames &w, const pugi::xml_node &node, QString &text)
    {
        for (const pugi::xml_node &child : node.children()) {
            if (child.type() != pugi::node_element || isFallback(child))
                continue;
            const char *name = w.local(child);
            if (!name) {
                appendText(w, child, text); // drawings and shapes around text boxes
                continue;
            }
            if (std::strcmp(name, "t") == 0)
                text += QString::fromUtf8(child.text().get());
            else if (std::strcmp(name, "tab") == 0 || std::strcmp(name, "ptab") == 0)
                text += QLatin1Char('\t');
            else if (std::strcmp(name, "br") == 0 || std::strcmp(name, "cr") == 0)
                text += QChar(0x0B);
            else if (std::strcmp(name, "del") == 0 || std::strcmp(name, "moveFrom") == 0)
                continue;
            else
                appendText(w, child, text);
            if (std::strcmp(name, "p") == 0)
                text += QLatin1Char('\r');
        }
    }
};

} // namespace

std::vector<TOtherStory> DocxOtherStories(const TDocxPackage &package)
{
    return TDocxStories(package).read();
}

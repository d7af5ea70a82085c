#pragma once

#include "core/docengine/docx/docxxml.h"
#include "core/docengine/otherstories.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TDocxPackage;
class TDocxStoryWalker;

// The parts of a .docx package whose stories are filled besides the main
// text (headers, footers, footnotes, endnotes), parsed, and which of them
// edits have changed. Their stories, and the text boxes of every part,
// follow the main text in the text index.
class TDocxStoryParts {
public:
    struct TPart {
        QString Name;
        TStoryKind Kind = TStoryKind::Header;
        bool Edited = false; // the save writes it only then
        QByteArray Bytes;    // what Document was parsed in
        std::unique_ptr<pugi::xml_document> Document;
    };

    // Reads and parses the parts the main part's relationships name; throws
    // EWordError naming displayName when one of them is not well-formed XML.
    // Comments are never filled, and a part that binds the main namespace to
    // another prefix than the main part's is left as it is, since edits make
    // elements with the main part's prefix.
    void load(const TDocxPackage &package, const QString &mainPart, const TWNames &w, const QString &displayName);
    // Walks the stories after the main one: each part's stories and text
    // boxes, then the main part's text boxes (below mainRoot).
    void walk(TDocxStoryWalker &walker, const TWNames &w, const pugi::xml_node &mainRoot) const;
    // Notes that an edit changes the tree that holds node (nothing when that
    // is the main part).
    void markEdited(const pugi::xml_node &node);

    const std::vector<TPart> &parts() const { return FParts; }
    bool empty() const { return FParts.empty(); }
    // An independent copy of the parsed parts.
    TDocxStoryParts copy() const;

    // The text of every story besides the main one, comments included, each
    // with its kind, read as the text index reads the stories it holds: the
    // parts' stories and text boxes in the order of their relationships, then
    // the text boxes below mainRoot. Parts that are missing or cannot be
    // parsed are left out (the main text opened without them), and so are
    // stories without text.
    static std::vector<TOtherStory> readAll(const TDocxPackage &package, const QString &mainPart,
                                            const pugi::xml_node &mainRoot, const QString &displayName);

private:
    std::vector<TPart> FParts;
};

#pragma once

#include "core/docengine/docx/tdocxtextindex.h"

#include <QString>

#include <unordered_map>
#include <utility>
#include <vector>

// Walks stories (the body, a header, a note, a text box) in document order
// and records one segment per element that shows text.
class TDocxStoryWalker {
public:
    TDocxStoryWalker(const TWNames &w, QString defaultTableStyle)
        : W(w), FDefaultTableStyle(std::move(defaultTableStyle))
    {
    }

    // Room for what a part of this many bytes shows, so that the growing
    // text and index are not copied over and over.
    void reserveFor(qint64 partBytes);
    // The main story: the blocks of the body.
    void mainStory(const pugi::xml_node &body) { blocks(body); }
    // A story after the main one; one without text is left out, as it holds
    // no tag and would only add empty paragraphs to the preview.
    void otherStory(const pugi::xml_node &container);
    TDocxWalkResult take() { return std::move(FResult); }

private:
    const TWNames &W;
    QString FDefaultTableStyle;
    TDocxWalkResult FResult;
    quint16 FPlace = 0; // of the text being walked
    // By style: parts, index. Node-based, so that a table's entry stays put
    // while tables nested in its cells add styles of their own.
    std::unordered_map<QString, std::vector<std::pair<quint16, quint16>>> FPlaceIndex;
    // Open complex fields; their instructions are not text.
    std::vector<bool> FFieldInResult;
    int FInstructionDepth = 0;
    pugi::xml_node FCellEnd; // the paragraph whose mark ends the current cell

    void blocks(const pugi::xml_node &container);
    void block(const pugi::xml_node &node);
    void add(TDocxSegKind kind, const pugi::xml_node &node, const pugi::xml_node &para, QStringView text,
             const pugi::xml_node &props = {});
    void addText(const pugi::xml_node &t, const pugi::xml_node &para, const pugi::xml_node &props);
    void paragraph(const pugi::xml_node &p);
    static bool isBlock(const TWNames &w, const pugi::xml_node &n);
    pugi::xml_node cellEndParagraph(pugi::xml_node container) const;
    void cell(const pugi::xml_node &tc);
    void table(const pugi::xml_node &tbl);
    quint16 placeOf(const QString &style, quint16 parts, std::vector<std::pair<quint16, quint16>> &byParts);
    template<typename F>
    void forEachWrapped(const pugi::xml_node &parent, const char *local, F &&f);
    void inlines(const pugi::xml_node &parent, const pugi::xml_node &para);
    void fieldChar(const pugi::xml_node &e);
    void run(const pugi::xml_node &r, const pugi::xml_node &para);
};

#pragma once

// The story walker of the .docx back end, for its files that index stories.
#include "tdocxbackend.h"

#include <QString>

#include <unordered_map>
#include <utility>
#include <vector>

// Walks a story (the body, a header, a note, a text box) in document order
// and records one segment per element that shows text.
class TDocxBackend::TWalker {
public:
    explicit TWalker(const TWNames &w) : W(w) {}

    void blocks(const pugi::xml_node &container);

    const TWNames &W;
    QString Text;
    std::vector<TSegment> Segments;
    // Where text sits in tables, for table styles; the first is outside any.
    std::vector<TableParts::TCellPlace> Places{TableParts::TCellPlace{}};
    QString DefaultTableStyle;

private:
    quint16 FPlace = 0; // of the text being walked
    // By style: parts, index. Node-based, so that a table's entry stays put
    // while tables nested in its cells add styles of their own.
    std::unordered_map<QString, std::vector<std::pair<quint16, quint16>>> FPlaceIndex;
    // Open complex fields; their instructions are not text.
    std::vector<bool> FFieldInResult;
    int FInstructionDepth = 0;
    pugi::xml_node FCellEnd; // the paragraph whose mark ends the current cell

    void block(const pugi::xml_node &node);
    void add(TSegKind kind, const pugi::xml_node &node, const pugi::xml_node &para, QStringView text,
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

#pragma once

#include "tdocxxml.h"

#include "core/docengine/otherstories.h"

#include <QString>

#include <vector>

class TDocxPackage;

// A part of a .docx package that holds stories besides the main text.
struct TDocxStoryPart {
    TStoryKind Kind = TStoryKind::Header;
    QString Name;
};

// The main part that the package's root relationships name, when the
// package holds it; empty otherwise.
QString DocxOfficeDocument(const pugi::xml_document &rootRels, const TDocxPackage &package);

// The headers, footers, footnotes, endnotes and comments that the main
// part's relationships (rels) name, in that order, each kind in the order
// the relationships name its parts. A part comes once, as the kind it is
// first named as; external targets, the main part itself and parts the
// package lacks are left out. Both the back end and the template check go
// by it.
std::vector<TDocxStoryPart> DocxStoryParts(const pugi::xml_document &rels, const QString &mainPart,
                                           const TDocxPackage &package);

// Whether a footnote or endnote element is a note: separators are the
// notes' dividing lines, not notes.
bool IsDocxNote(const TWNames &w, const pugi::xml_node &note);

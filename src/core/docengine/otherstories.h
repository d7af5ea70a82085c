#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class IDocumentBackend;
class TDocxPackage;

// The parts of a document besides its main text. A document opened with all
// stories has its headers, footers, notes and text boxes scanned and filled
// like the main text; comments never are, and in a document opened with its
// main text alone none of them is, so tags written there stay as they are.
enum class TStoryKind { Header, Footer, Footnote, Endnote, Comment, TextBox };

struct TOtherStory {
    TStoryKind Kind = TStoryKind::Header;
    // Paragraphs end with CR, as in the main text; tabs and line breaks are
    // kept as their control characters.
    QString Text;
};

// "header", "footnote", "text box"...: how a message names where text is.
QString StoryKindName(TStoryKind kind);

// The headers, footers, footnotes, endnotes and comments a .docx package's
// main part refers to, and the text boxes of the main part, in that order.
// Parts that are missing or cannot be parsed are left out: the document
// opened without them, and they hold nothing the program fills.
std::vector<TOtherStory> DocxOtherStories(const TDocxPackage &package);

// The header, footer, footnote, annotation and text-box (\shptxt)
// destinations of an RTF file, in file order. Throws EWordError naming
// fileName when the bytes are not readable RTF.
std::vector<TOtherStory> RtfOtherStories(const QByteArray &rtf, const QString &fileName);

// The other stories of an open document of either back end. A .docx is read
// from its file when that is the package it came from, otherwise (a
// converted .doc) from a saved copy. Throws EWordError naming the file.
std::vector<TOtherStory> OtherStoriesOf(IDocumentBackend &document);

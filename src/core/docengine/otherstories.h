#pragma once

#include <QString>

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

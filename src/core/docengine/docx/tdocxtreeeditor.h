#pragma once

#include "core/docengine/docx/tdocxtextindex.h"

// The surgery that edits make on a .docx document's element trees: runs
// split and created, paragraphs split and merged, formatting written and
// text put in place of a span. Positions are found through the text index,
// which describes the trees as they were before the batch.
class TDocxTreeEditor {
public:
    TDocxTreeEditor(const TWNames &w, const TDocxStyles &styles, const TDocxTextIndex &index)
        : FW(w), FStyles(styles), FIndex(index)
    {
    }

    // Applies one edit of a batch; the batch goes from its highest position
    // down, since an edit only changes the tree at and after its start and
    // splits keep the lower part in the original element. appliedFrom:
    // where the edit applied just before this one starts (the text at and
    // after it has changed since the index was made).
    void applyEdit(const TEdit &edit, int appliedFrom);

private:
    struct TSplit {
        pugi::xml_node Run;  // the run that now starts at the position
        pugi::xml_node Node; // its first content element
    };

    const TWNames &FW;
    const TDocxStyles &FStyles;
    const TDocxTextIndex &FIndex;
    // Ids given to split revision marks: far above what producers number from 0.
    unsigned FLastNewId = 900000000;

    TSplit splitRunAt(int pos);
    pugi::xml_node createRunAt(int pos);
    // Content controls around node show what is written into them from now
    // on: their binding to document properties and placeholder state go.
    void releaseContentControls(const pugi::xml_node &node) const;
    void writeText(pugi::xml_node anchor, const QString &text);
    pugi::xml_node splitParagraphAfter(const pugi::xml_node &node);
    void mergeWithNextParagraph(pugi::xml_node para) const;
    pugi::xml_node newTextElement(pugi::xml_node run, pugi::xml_node after, const QString &text) const;
    bool isRunEmpty(const pugi::xml_node &run) const;
};

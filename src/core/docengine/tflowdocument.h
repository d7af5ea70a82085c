#pragma once

#include "core/docengine/idocumentbackend.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// A neutral, format-free picture of a document's main text: what the RTF
// writer writes and what the preview shows. Back ends export it; nothing
// edits it.

// Whether two runs look alike: the same font, size, styles, colour and
// highlight (the Mixed flags do not count), so one run can hold both.
bool SameLook(const TCharFormat &a, const TCharFormat &b);

struct TFlowRun {
    QString Text;       // may hold TAB and VT (line break); never CR
    TCharFormat Format; // effective values; Mixed flags unused
};

enum class TFlowAlignment { Left, Center, Right, Justify };

struct TFlowTable;

struct TFlowParagraph {
    TFlowAlignment Alignment = TFlowAlignment::Left;
    double LeftIndentPt = 0;
    double RightIndentPt = 0;
    double FirstLineIndentPt = 0; // negative for a hanging indent
    double SpaceBeforePt = 0;
    double SpaceAfterPt = 0;
    QString ListLabel; // "1.", "•" ... shown before the text, as plain text
    bool PageBreakBefore = false;
    std::vector<TFlowRun> Runs;
    // A table that stands in the flow at this place (Runs is then empty).
    std::shared_ptr<TFlowTable> Table;
};

struct TFlowCell {
    std::vector<TFlowParagraph> Blocks;
    double WidthPt = 0; // 0 when unknown
};

struct TFlowRow {
    std::vector<TFlowCell> Cells;
};

struct TFlowTable {
    std::vector<TFlowRow> Rows;
};

struct TFlowDocument {
    std::vector<TFlowParagraph> Blocks;
    double PageWidthPt = 595; // A4 unless the document says otherwise
    double LeftMarginPt = 72;
    double RightMarginPt = 72;
};

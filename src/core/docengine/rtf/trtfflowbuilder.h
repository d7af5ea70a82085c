#pragma once

#include "core/docengine/rtf/trtfreader.h"
#include "core/docengine/tflowdocument.h"

#include <map>
#include <memory>
#include <vector>

// Turns what the reader learned from an RTF file into a flow: paragraphs
// from the paragraph marks, tables (nested ones too) from the cell and row
// marks, runs from the character states.
class TRtfFlowBuilder {
public:
    explicit TRtfFlowBuilder(const TRtfContent &content) : FContent(content) {}
    TFlowDocument build();

private:
    struct TOpenTable {
        std::shared_ptr<TFlowTable> Table;
        TFlowRow Row;
        TFlowCell Cell;
    };

    std::vector<TFlowParagraph> &container();
    void setDepth(int level);
    void closeTable();
    void addParagraphs(int from, const TRtfMark &mark);
    TFlowParagraph makeParagraph(const TRtfParaState &para) const;
    void addRuns(TFlowParagraph &paragraph, int from, int to);
    const TCharFormat &formatOf(int state);

    const TRtfContent &FContent;
    TFlowDocument FFlow;
    std::vector<TOpenTable> FTables; // FTables[k] is the open table of level k + 1
    std::map<int, TCharFormat> FFormats;
    size_t FSegment = 0; // where the last run search ended
    bool FPageBreak = false;
};

/*
 * Builds the flow picture of a document from its plain text and per-character formats. ExportFlow
 * reads Text() once and asks Format for each kept character, starting a new run whenever SameLook
 * fails.
 */
#include "core/docengine/tflowdocument.h"

bool SameLook(const TCharFormat &a, const TCharFormat &b)
{
    return a.Name == b.Name && a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic
        && a.StrikeThrough == b.StrikeThrough && a.Underline == b.Underline && a.Color == b.Color
        && a.HighlightColorIndex == b.HighlightColorIndex;
}

TFlowDocument IDocumentBackend::ExportFlow()
{
    const QString text = Text();
    TFlowDocument flow;
    TFlowParagraph paragraph;
    bool pageBreak = false;
    auto endParagraph = [&] {
        // A form feed marks the next paragraph to end as starting on a new page.
        paragraph.PageBreakBefore = std::exchange(pageBreak, false) || paragraph.PageBreakBefore;
        flow.Blocks.push_back(std::move(paragraph));
        paragraph = TFlowParagraph();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            endParagraph();
            if (i + 1 < text.size() && text[i + 1] == QChar(0x07))
                ++i; // a cell or row end reads as a paragraph end here
            continue;
        }
        if (c == QChar(0x0C)) {
            pageBreak = true;
            continue;
        }
        // Other control characters are dropped; TAB and VT stay in the run.
        if (c.unicode() < 32 && c != QLatin1Char('\t') && c != QChar(0x0B))
            continue;
        const TCharFormat format = Format(i, i + 1);
        if (paragraph.Runs.empty() || !SameLook(paragraph.Runs.back().Format, format))
            paragraph.Runs.push_back(TFlowRun{QString(), format});
        paragraph.Runs.back().Text.append(c);
    }
    // Text ending in a CR makes no trailing empty paragraph.
    if (!paragraph.Runs.empty())
        endParagraph();
    return flow;
}

#pragma once

#include "core/tags/tbrackets.h"

#include <QString>

#include <vector>

class TWordDocument;
class TWordReport;

// What a user would otherwise only discover after building.
enum class TFindingKind {
    Unclosed,        // an opening bracket that nothing closes; the scan stops there
    StrayClose,      // a closing bracket that closes nothing; the scan stops there
    MixedFormat,     // a tag whose font or size changes inside it
    CaseClash,       // tag names that differ only by ASCII letter case or spaces around them
    OutsideMainText, // a tag in a header, footer, note, comment or text box that is not filled
    EmptyName,       // a tag with nothing (or only spaces) between its brackets
    Nested,          // a tag that shares text with the one before it; the build leaves it
};

struct TTemplateFinding {
    TFindingKind Kind = TFindingKind::Unclosed;
    // One plain sentence that names the tag or the text around the bracket.
    QString Message;
    // The span in the main text (the text the scan reads, 0-based) that the
    // finding is about; Position is -1 for findings outside the main text.
    int Position = -1;
    int Length = 0;

    bool InMainText() const { return Position >= 0; }
};

// The kind as the command line prints it: "unclosed", "stray-close",
// "mixed-format", "case-clash", "outside-main-text", "empty-name", "nested".
QString FindingKindName(TFindingKind kind);

// Checks the document open in the report with the given brackets, pairing
// them exactly as TWordReport::FindLabels does (within each story when the
// document was opened with all stories; only comments are then outside). Findings in the main text
// come first, by position (a case clash at the first occurrence of its
// second spelling); those outside it follow in the order of the document's
// parts; those parts are left unchecked when they cannot be read. Nothing
// is found with a blank bracket. The document is not changed. Throws
// EWordError when no document is open.
std::vector<TTemplateFinding> CheckTemplate(TWordReport &report, const TBrackets &brackets = {});
std::vector<TTemplateFinding> CheckTemplate(TWordDocument &document, const TBrackets &brackets = {});

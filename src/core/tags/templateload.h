#pragma once

#include "core/docengine/tflowdocument.h"
#include "core/tags/documentbuild.h"
#include "core/tags/tbrackets.h"
#include "core/tags/templatecheck.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordreport.h"

#include <QString>

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <vector>

struct TTemplateLoadOptions {
    TBrackets Brackets;
    // Also read headers, footers, notes and text boxes (TStories::All).
    bool AllStories = false;
    // Also give the flow a preview shows (the template's paragraphs, runs
    // and tables).
    bool Preview = false;
    // Also run the template check, on another thread, while the caller
    // goes on with the rest.
    bool Check = false;
    // How long LibreOffice may take to convert a .doc template.
    int ConverterTimeoutMs = TLibreOfficeConverter::DefaultSingleTimeoutMs;
};

struct TTemplateCheckResult {
    std::vector<TTemplateFinding> Findings;
    QString Text;      // the text the findings' positions count in
    bool Done = false; // false when the check could not run to its end
};

// A template opened and scanned. Moving it keeps the running check valid:
// the check reads the report, which is on the heap.
struct TLoadedTemplate {
    TLoadedTemplate() = default;
    TLoadedTemplate(TLoadedTemplate &&) = default;
    // Not assignable: the report assigned over would go while the check
    // still reads it.
    TLoadedTemplate &operator=(TLoadedTemplate &&) = delete;

    // The template, open (null when even opening failed).
    std::unique_ptr<TWordReport> Report;
    // One label per tag occurrence, in document order.
    std::unique_ptr<TLabelsList> Labels = std::make_unique<TLabelsList>(true);
    bool Found = false; // some tag was found
    // Why opening or scanning failed; the preview may still be there.
    std::exception_ptr Failure;
    std::optional<TFlowDocument> PreviewFlow;
    std::exception_ptr PreviewFailure;
    // Valid when asked for and the scan succeeded. Declared last: it is
    // waited for before the report goes.
    std::future<TTemplateCheckResult> Check;

    // Waits for the check, then hands over the document for other work (a
    // build, the filled preview); null when nothing is open.
    std::unique_ptr<IDocumentBackend> TakeDocument();
};

// Opens fileName and lists its tags, then, as options ask, reads the
// preview's flow and starts the check. Failures are kept in the result, not
// thrown, so that a caller can still show what did load. Progress: 5 before
// opening, 15 once open.
TLoadedTemplate LoadTemplate(const QString &fileName, const TTemplateLoadOptions &options,
                             const TProgressFn &progress = {});

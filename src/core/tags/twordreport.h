#pragma once

#include "core/docengine/tlibreofficeconverter.h"
#include "core/docengine/tworddocument.h"
#include "core/tags/tbrackets.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class IDesktop;
struct TFlowDocument;
class TLabelsList;
class TWordLabel;

// Where a document shown to the user goes: the desktop has no word processor
// to show an unsaved document in, so it is written under OutputFolder and
// handed to the desktop's application.
struct THandOverTarget {
    QString OutputFolder;
    IDesktop *Desktop = nullptr;
};

// One job on one document: open, scan, replace, copy, show. Every operation
// throws EWordError on failure; nothing is caught here.
class TWordReport {
public:
    // The most tags a template may hold. Each occurrence costs about a
    // kilobyte and a few microseconds through scan and build, and a million
    // fit in a .docx of 85 KB: this keeps any template within a second or two
    // and a few hundred megabytes, far above any real form.
    static constexpr qsizetype kMaxTags = 200000;

    explicit TWordReport(THandOverTarget target = {});
    ~TWordReport();
    TWordReport(const TWordReport &) = delete;
    TWordReport &operator=(const TWordReport &) = delete;

    // Opens the template with the main text alone, or with every story
    // when SetAllStories(true) was called before.
    void OpenDocument(const QString &fileName, bool visible);
    // Whether later OpenDocument calls also read headers, footers, notes and
    // text boxes (TStories::All); off by default.
    void SetAllStories(bool on) { FAllStories = on; }
    bool AllStories() const { return FAllStories; }
    // How long LibreOffice may take to convert a .doc that OpenDocument opens.
    void SetConverterTimeoutMs(int ms) { FConverterTimeoutMs = ms; }
    // Takes a document that is already open in memory, as OpenDocument would.
    void OpenBackend(std::unique_ptr<IDocumentBackend> backend, bool visible);
    // Appends one label per tag occurrence of the document's text, in
    // document order; brackets pair within each story. True when the list
    // is not empty afterwards.
    bool FindLabels(TLabelsList &list, const TBrackets &brackets = {});
    // Replaces the first remaining occurrence of the label's tag text, or
    // every one, by value with the label's formatting. Text inserted by an
    // earlier call is never searched again.
    void ReplaceLabel(const TWordLabel &label, const QString &value, bool allOccurrences);
    // Writes the RTF copy of what the preview shows: with all stories,
    // their paragraphs follow the main text's.
    void SaveAsRTF(const QString &fileName);
    // What the preview shows, as SaveAsRTF writes it, without the file.
    TFlowDocument PreviewFlow();
    void CloseDocument();
    // A new document with the whole filled content; the open document is
    // closed without saving (the template file is never written).
    void CopyToNewDocument();
    // Showing the new document: it is saved under the output folder, named
    // after the template with the date and time (" (2)", " (3)"... where that
    // name is taken, never replacing a file), and handed to the desktop.
    // Showing a document opened for editing hands its own file over.
    void SetVisible(bool visible);

    bool Visible() const { return FVisible; }
    // The open document (the template), or null.
    TWordDocument *WordDoc() const { return FWordDoc.get(); }
    // The document made by CopyToNewDocument, or null.
    TWordDocument *NewDocument() const { return FNewDoc.get(); }
    // Where SetVisible(true) wrote the new document ("" before).
    const QString &NewDocumentPath() const { return FNewDocumentPath; }
    // Whether the desktop accepted the last hand-over.
    bool HandedOver() const { return FHandedOver; }

private:
    struct TPendingReplace {
        QString TagText;
        QString Value;
        TFormatChange Format;
        bool All = false;
    };

    TWordDocument &openDocument() const;
    void flushReplacements();

    THandOverTarget FTarget;
    std::unique_ptr<TWordDocument> FWordDoc;
    std::unique_ptr<TWordDocument> FNewDoc;
    bool FVisible = false;
    bool FOpenedVisible = false;
    QString FTemplateFileName;
    QString FNewDocumentPath;
    bool FHandedOver = false;
    bool FAllStories = false;
    int FConverterTimeoutMs = TLibreOfficeConverter::DefaultSingleTimeoutMs;
    std::vector<TPendingReplace> FPending;
};

// Replaces every code unit below 32 by '0', keeping the length.
QString NormalizeControlChars(const QString &text);

// The scan's pairing of brackets in a story's text, by rank: the k-th left
// bracket with the k-th right one (each searched from one past the last,
// in the text with control characters normalised), until a pair is out of
// order or either bracket runs out. NextLeft and NextRight are where the
// search stood when it stopped (-1: none left).
struct TBracketPairing {
    struct TPair {
        qsizetype Start = 0; // the tag text is [Start, End)
        qsizetype End = 0;
    };
    std::vector<TPair> Pairs;
    qsizetype NextLeft = -1;
    qsizetype NextRight = -1;
};
TBracketPairing PairBrackets(const QString &text, const QString &leftBracket, const QString &rightBracket);

// The stories of a document's text as [start, end) spans: the whole text,
// or (opened with all stories) the main text and each story after it.
std::vector<std::pair<int, int>> StorySpans(IDocumentBackend &backend);

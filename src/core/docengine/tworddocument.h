#pragma once

#include "core/docengine/idocumentbackend.h"

#include <QString>

#include <memory>

class TWordDocument;

// The search object of a range: a successful Execute moves its range onto the
// text found. Case counts, as tag identity does.
class TWordFind {
public:
    explicit TWordFind(class TWordRange &range) : FRange(range) {}
    void ClearFormatting() {}
    // Searches the range forwards for the text and stops at its end (no wrap).
    bool Execute(const QString &findText);

private:
    TWordRange &FRange;
};

// The character formatting of a range. Getters report the effective values
// (bold, italic, strike and underline give wdUndefined when mixed; name and
// size those of the range's first character); setters change the range.
class TWordFont {
public:
    explicit TWordFont(TWordRange &range) : FRange(range) {}
    QString Name() const;
    double Size() const;
    int Bold() const;
    int Italic() const;
    int StrikeThrough() const;
    int Underline() const;
    quint32 Color() const;
    bool NameMixed() const;
    bool SizeMixed() const;

    void SetName(const QString &value);
    void SetSize(double value);
    void SetBold(int value);
    void SetItalic(int value);
    void SetStrikeThrough(int value);
    void SetUnderline(int value);
    void SetColor(quint32 value);

private:
    TCharFormat format() const;
    void apply(const TFormatChange &change);
    TWordRange &FRange;
};

// A span [Start, End) of a document's main text. Ranges are values: a
// Duplicate is an independent copy; changing the text moves only the range
// that changed it.
class TWordRange {
public:
    TWordRange(TWordDocument &document, int start, int end) : FDocument(&document), FStart(start), FEnd(end) {}

    int Start() const { return FStart; }
    int End() const { return FEnd; }
    void SetRange(int start, int end);

    QString Text() const;
    // Replaces the span; the range then covers the new text.
    void SetText(const QString &value);
    TWordRange Duplicate() const { return *this; }
    TWordFind Find() { return TWordFind(*this); }
    TWordFont Font() { return TWordFont(*this); }
    int HighlightColorIndex() const;
    void SetHighlightColorIndex(int value);

    TWordDocument &Document() const { return *FDocument; }

private:
    TWordDocument *FDocument;
    int FStart;
    int FEnd;
};

// One open document of the engine.
class TWordDocument {
public:
    explicit TWordDocument(std::unique_ptr<IDocumentBackend> backend);
    ~TWordDocument();

    // The whole main text, or from start to its end.
    TWordRange Range();
    TWordRange Range(int start);
    // The length of the main text.
    int StoryLength();
    QString FullName() const;

    void SaveAs(const QString &fileName, TSaveFormat format);
    // Releases the document; any later use throws EWordError.
    void Close();
    // Closes the document and hands its content over (nothing is saved).
    std::unique_ptr<IDocumentBackend> TakeBackend();
    bool IsOpen() const { return FBackend != nullptr; }
    // The back end, for the operations the object model has no verb for.
    // Throws EWordError when the document is closed.
    IDocumentBackend &Backend() const;

private:
    std::unique_ptr<IDocumentBackend> FBackend;
    QString FFullName;
};

// The text a value becomes in the main text: CR LF and LF become CR (one
// paragraph mark each).
QString StoryTextOf(const QString &value);

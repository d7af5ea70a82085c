#pragma once

#include "core/docengine/otherstories.h"
#include "core/docengine/tlibreofficeconverter.h"
#include "core/exception.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// A failure of a document operation. Code follows the word processor's
// automation errors loosely: what matters to callers is the description,
// which names the file and the problem.
class EWordError : public Exception {
public:
    EWordError(int code, const QString &description) : Exception(description), FCode(code) {}
    int code() const noexcept { return FCode; }

private:
    int FCode;
};

namespace WordConst {
// The value the word processor reports for a property that differs inside a range.
inline constexpr int wdUndefined = 9999999;
// Font.Color of text in the automatic colour (anything from 0xFF000000 up).
inline constexpr quint32 wdColorAutomatic = 0xFF000000;
// Underline kinds: 0 none, 1 single; other values are other kinds (double, dotted...).
inline constexpr int wdUnderlineNone = 0;
inline constexpr int wdUnderlineSingle = 1;
// Error codes carried by EWordError.
inline constexpr int ErrFileNotFound = 5174;
inline constexpr int ErrBadFile = 5792;
inline constexpr int ErrUnsupported = 4198;
inline constexpr int ErrWriteFailed = 5096;
inline constexpr int ErrOutOfRange = 4608;
} // namespace WordConst

// Effective character formatting of a span of the main text, as the word
// processor would report it: document defaults, styles, direct formatting.
struct TCharFormat {
    QString Name;           // font of the span's first character
    double Size = 0;        // points of the first character, halves kept (10.5)
    bool NameMixed = false; // the name differs inside the span
    bool SizeMixed = false; // the size differs inside the span
    int Bold = 0;           // 0 off, 1 on, WordConst::wdUndefined when mixed
    int Italic = 0;
    int StrikeThrough = 0;
    int Underline = 0;                           // 0 none, 1 single, another kind's number, or wdUndefined
    quint32 Color = WordConst::wdColorAutomatic; // 0x00BBGGRR, or wdColorAutomatic
    int HighlightColorIndex = 0;                 // 0..16, wdUndefined when mixed
};

// Properties to set on a span; an empty optional leaves the property as it is.
struct TFormatChange {
    std::optional<QString> Name;
    std::optional<double> Size;
    std::optional<bool> Bold;
    std::optional<bool> Italic;
    std::optional<bool> StrikeThrough;
    std::optional<int> Underline;           // 0 none, 1 single
    std::optional<quint32> Color;           // 0x00BBGGRR as given (0 is black)
    std::optional<int> HighlightColorIndex; // 0 removes the highlight

    bool isEmpty() const
    {
        return !Name && !Size && !Bold && !Italic && !StrikeThrough && !Underline && !Color && !HighlightColorIndex;
    }
};

// One change to the main text: [Start, End) in positions of the text as it
// is before the whole batch. Format is applied to the span first; then, when
// Text is set, the span's text is replaced by it and the new text takes the
// span's first character's formatting (after Format). In Text, CR LF, LF or
// CR starts a new paragraph with the same paragraph properties, VT (0x0B) is a
// manual line break and TAB a tab; an empty Text removes the span.
struct TEdit {
    int Start = 0;
    int End = 0;
    TFormatChange Format;
    std::optional<QString> Text;
};

enum class TSaveFormat { Native, Docx, Rtf };

struct TFlowDocument;

// Which stories a document is opened with. Main: the main text alone (what
// every caller gets unless it asks). All: the main text followed by the
// headers, footers, footnotes, endnotes and text boxes, so that they are
// scanned and filled like it; comments stay out.
enum class TStories { Main, All };

// One open document of a back end (.docx, .rtf). Positions are 0-based
// indexes into Text(), one character per position: paragraph mark CR,
// manual line break VT (0x0B), tab, page break FF (0x0C), end of a table
// cell CR BEL (0x0D 0x07), end of a row CR BEL. Text() holds the main story;
// a document opened with TStories::All appends each other story that holds
// any text, each ending with a paragraph mark (see StoryStarts).
// Every operation throws EWordError naming the file on failure.
class IDocumentBackend {
public:
    virtual ~IDocumentBackend() = default;

    // The file the document was opened from ("" for a new document).
    virtual QString FileName() const = 0;
    // The main text; stays valid until the next Apply.
    virtual const QString &Text() = 0;
    // Effective formatting of [start, end); for an empty span, of the
    // character at start (or the last one at the end of the text).
    virtual TCharFormat Format(int start, int end) = 0;
    // Applies non-overlapping edits, given in any order, all at once: each
    // edit's positions refer to the text before the batch. Must cost time in
    // proportion to the edits and the runs they touch, not to the document
    // (a build makes thousands of them on large documents). An edit that
    // runs from one story into the next is refused (ErrOutOfRange).
    virtual void Apply(std::vector<TEdit> edits) = 0;
    // An independent copy with everything the document holds (styles,
    // numbering, images, headers, footers, page setup).
    virtual std::unique_ptr<IDocumentBackend> Clone() const = 0;
    // Writes the document to path (a temporary file renamed into place, so a
    // failure leaves no partial file). Native: the back end's own format.
    // A format the back end cannot write throws EWordError(ErrUnsupported).
    virtual void SaveAs(const QString &path, TSaveFormat format) = 0;
    // The back end's own file extension without the dot ("docx", "rtf").
    virtual QString NativeExtension() const = 0;
    // Where each story after the main one starts in Text(), ascending; empty
    // when Text() holds the main story only.
    virtual std::vector<int> StoryStarts() { return {}; }
    // Whether the document was opened with TStories::All: its headers,
    // footers, notes and text boxes are then part of Text().
    virtual bool HasAllStories() const { return false; }
    // The text of every story besides the main one, comments included, each
    // with its kind and read as Text() reads the stories it holds, whatever
    // the document was opened with: for the template check, which reports
    // tags where they are not filled. Stories without text and parts that
    // cannot be read are left out.
    virtual std::vector<TOtherStory> OtherStories() { return {}; }
    // Text() as paragraphs, runs and tables, for the RTF copy and the
    // preview (other stories, when opened with them, after the main one). The default builds paragraphs and runs from Text() and
    // Format() alone (no tables, alignment or indents); back ends that know
    // more override it.
    virtual TFlowDocument ExportFlow();
    // The main story alone as a flow, for converting a built document into
    // another format, where the other stories would only become body text.
    // The same as ExportFlow() unless opened with all stories.
    virtual TFlowDocument ExportMainFlow();
};

// Opens a document by its file's contents (a .docx package, an RTF file, or
// a Word 97-2003 document, which LibreOffice converts within
// converterTimeoutMs). Throws EWordError naming the file when it is missing,
// of another kind, corrupt, or hostile (oversized entries, DTDs, entity
// declarations), or when the conversion fails.
std::unique_ptr<IDocumentBackend>
OpenDocumentBackend(const QString &path, TStories stories = TStories::Main,
                    int converterTimeoutMs = TLibreOfficeConverter::DefaultSingleTimeoutMs);

// A new, empty .docx document held in memory (FileName() is empty); the
// first save writes it.
std::unique_ptr<IDocumentBackend> NewDocumentBackend();

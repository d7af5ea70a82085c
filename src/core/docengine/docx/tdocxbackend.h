#pragma once

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/otherstories.h"
#include "tdocxpackage.h"
#include "tdocxstyles.h"
#include "tdocxxml.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TDocxStyles;

// A .docx document: the package in memory and its main part (with all
// stories, also its header, footer and note parts) as DOMs that edits
// change in place. An index of segments maps every position of Text() to
// the element that shows it, so lookups and edits cost O(log n) plus the
// runs they touch.
class TDocxBackend final : public IDocumentBackend {
public:
    // Throws EWordError naming the file when it cannot be read or is not a
    // usable .docx package.
    // reportedName, when given, is the name the document goes by (in
    // messages and FileName()): the original of a converted copy.
    // With TStories::All the headers, footers, footnotes and endnotes the
    // main part names, and the text boxes, follow the main text in Text().
    static std::unique_ptr<TDocxBackend> open(const QString &path, const QString &reportedName = {},
                                              TStories stories = TStories::Main);
    // A new empty document held in memory only.
    static std::unique_ptr<TDocxBackend> create();
    ~TDocxBackend() override;

    QString FileName() const override { return FFileName; }
    const QString &Text() override;
    TCharFormat Format(int start, int end) override;
    void Apply(std::vector<TEdit> edits) override;
    std::unique_ptr<IDocumentBackend> Clone() const override;
    void SaveAs(const QString &path, TSaveFormat format) override;
    QString NativeExtension() const override { return QStringLiteral("docx"); }
    std::vector<int> StoryStarts() override;
    bool HasAllStories() const override { return FAllStories; }
    // Paragraphs with their alignment, indents and spacing, runs with their
    // effective formatting, and tables (nested too).
    TFlowDocument ExportFlow() override;
    TFlowDocument ExportMainFlow() override;

    enum class TSegKind : quint8 { Text, Char, ParaMark, CellEnd, RowEnd };
    struct TSegment {
        int Start = 0;
        int Length = 0;
        TSegKind Kind = TSegKind::Text;
        quint16 Place = 0;    // index into FPlaces: where in a table the text sits
        pugi::xml_node Node;  // w:t or a one-character run element; w:p, w:tc or w:tr for marks
        pugi::xml_node Para;  // the paragraph, for its style
        pugi::xml_node Props; // the run's w:rPr, for text and characters
    };

private:
    struct TSplit {
        pugi::xml_node Run;  // the run that now starts at the position
        pugi::xml_node Node; // its first content element
    };
    class TWalker;
    // A part besides the main one whose text is filled: a header, a footer,
    // the footnotes or the endnotes.
    struct TStoryPart {
        QString Name;
        TStoryKind Kind = TStoryKind::Header;
        bool Edited = false; // SaveAs writes it only then
        QByteArray Bytes;    // what Document was parsed in
        std::unique_ptr<pugi::xml_document> Document;

        // Footnotes or endnotes: one story per note.
        bool holdsNotes() const { return Kind == TStoryKind::Footnote || Kind == TStoryKind::Endnote; }
    };

    TDocxBackend(TDocxPackage package, QString fileName);
    void load();
    QString locateMainPart() const;
    void loadStoryParts();
    void indexOtherStories(TWalker &walker);
    void syncTextBoxFallbacks();
    void markEditedPart(int pos);
    QByteArray packageBytes();
    std::unique_ptr<pugi::xml_document> readRelatedPart(const QString &sourcePart, const char *typeSuffix) const;
    [[noreturn]] void fail(int code, const QString &problem) const;
    QString displayName() const;

    void ensureIndex();
    int segmentIndexAt(int pos) const;
    const TRunProps &segmentProps(const TSegment &segment) const;
    QString paragraphStyleOf(const pugi::xml_node &para) const;

    // appliedFrom: where the edit applied just before this one starts (the
    // text at and after it has changed since the index was made).
    void applyEdit(const TEdit &edit, int appliedFrom);
    TSplit splitRunAt(int pos);
    pugi::xml_node createRunAt(int pos);
    // Content controls around node show what is written into them from now
    // on: their binding to document properties and placeholder state go.
    void releaseContentControls(const pugi::xml_node &node);
    void applyFormat(pugi::xml_node run, const TFormatChange &change);
    void writeText(pugi::xml_node anchor, const QString &text);
    pugi::xml_node splitParagraphAfter(const pugi::xml_node &node);
    void mergeWithNextParagraph(pugi::xml_node para);
    pugi::xml_node newTextElement(pugi::xml_node run, pugi::xml_node after, const QString &text);
    bool isRunEmpty(const pugi::xml_node &run) const;
    void readParagraphProps(const pugi::xml_node &para, struct TFlowParagraph &paragraph) const;
    TFlowDocument exportFlow(int textEnd);

    TDocxPackage FPackage;
    QString FFileName;
    QString FDocumentPart;
    std::shared_ptr<const TDocxStyles> FStyles;
    QByteArray FDocumentBytes; // what FDocument was parsed in: it refers to them
    std::unique_ptr<pugi::xml_document> FDocument;
    TWNames FW;
    qint64 FPartBytes = 0; // the main part's size as read
    bool FAllStories = false;
    std::vector<TStoryPart> FStoryParts; // in the order their stories follow the main text
    std::vector<int> FStoryStarts;       // where each other story starts in FText
    bool FEdited = false;                // some Apply changed the tree
    bool FIndexValid = false;
    QString FText;
    int FTextLength = 0; // kept while Apply has let FText go
    std::vector<TSegment> FSegments;
    std::vector<TableParts::TCellPlace> FPlaces; // 0: outside tables
    // Effective formatting by what decides it (see propsKey): documents
    // repeat a few combinations thousands of times.
    mutable std::unordered_map<std::string, TRunProps> FPropsCache;
    // More distinct formattings than any real document has: a bound on the cache.
    static constexpr size_t kMaxCachedProps = 50000;
    mutable std::string FPropsKey;
    mutable int FLastSegment = 0; // segmentIndexAt's last answer
    mutable pugi::xml_node FLastPara;
    mutable const char *FLastParaStyle = "";
    // Ids given to split revision marks: far above what producers number from 0.
    unsigned FLastNewId = 900000000;
};

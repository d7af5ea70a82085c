#pragma once

#include "core/docengine/docx/tdocxstyles.h"
#include "core/docengine/idocumentbackend.h"

#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

// Where the text of a story comes from: one segment per element that shows
// text, in text order, covering Text() exactly.
enum class TDocxSegKind : quint8 { Text, Char, ParaMark, CellEnd, RowEnd };

struct TDocxSegment {
    int Start = 0;
    int Length = 0;
    TDocxSegKind Kind = TDocxSegKind::Text;
    quint16 Place = 0;    // index into the index's places: where in a table the text sits
    pugi::xml_node Node;  // w:t or a one-character run element; w:p, w:tc or w:tr for marks
    pugi::xml_node Para;  // the paragraph, for its style
    pugi::xml_node Props; // the run's w:rPr, for text and characters

    bool isContent() const { return Kind == TDocxSegKind::Text || Kind == TDocxSegKind::Char; }
};

// What a walk of the stories found: the text and the segments that map it
// back to the elements, and where each story after the main one starts.
struct TDocxWalkResult {
    QString Text;
    std::vector<TDocxSegment> Segments;
    std::vector<TableParts::TCellPlace> Places{TableParts::TCellPlace{}}; // the first: outside tables
    std::vector<int> StoryStarts;
};

// The text of a .docx document's stories and the segments that map each of
// its positions to the element that shows it, so that lookups and edits cost
// O(log n) plus the runs they touch; also the effective formatting of those
// segments, cached by what decides it.
class TDocxTextIndex {
public:
    TDocxTextIndex(const TWNames &w, const TDocxStyles &styles) : FW(w), FStyles(styles) {}

    bool isValid() const { return FValid; }
    // Takes what a walk found; the index is valid from then on.
    void assign(TDocxWalkResult walk);
    // The tree is about to change: the segments stay usable for the edits of
    // one batch (which go from the end of the text to its start), and the
    // text gives its memory to their new runs. Length() still tells its length.
    void invalidate();
    // Gives back all memory; the index is rebuilt when next needed.
    void release();

    const QString &text() const { return FText; }
    int length() const { return FLength; }
    const std::vector<int> &storyStarts() const { return FStoryStarts; }
    const std::vector<TDocxSegment> &segments() const { return FSegments; }
    const TDocxSegment &segment(int index) const { return FSegments[size_t(index)]; }
    // The index of the segment that holds pos (the last one starting at or before it).
    int segmentIndexAt(int pos) const;
    // The segment that holds pos, or the last one for positions past the text;
    // only while there are segments.
    const TDocxSegment &segmentAt(int pos) const { return segment(segmentIndexAt(std::min(pos, FLength - 1))); }

    // Effective formatting of [start, end), as IDocumentBackend::Format reports it.
    TCharFormat format(int start, int end) const;
    // The effective run properties a segment shows.
    const TRunProps &props(const TDocxSegment &segment) const;

private:
    const TWNames &FW;
    const TDocxStyles &FStyles;
    bool FValid = false;
    QString FText;
    int FLength = 0; // kept while an edit batch has let FText go
    std::vector<TDocxSegment> FSegments;
    std::vector<TableParts::TCellPlace> FPlaces;
    std::vector<int> FStoryStarts;
    mutable int FLastSegment = 0; // segmentIndexAt's last answer

    // Effective formatting by what decides it: documents repeat a few
    // combinations thousands of times.
    mutable std::unordered_map<std::string, TRunProps> FPropsCache;
    // More distinct formattings than any real document has: a bound on the cache.
    static constexpr size_t kMaxCachedProps = 50000;
    mutable std::string FPropsKey;
    mutable pugi::xml_node FLastPara;
    mutable const char *FLastParaStyle = "";
};

#include "core/docengine/docx/tdocxtextindex.h"

#include "core/docengine/docx/docxtree.h"

#include <QVarLengthArray>

namespace {

using DocxTree::isElement;

// What decides a run's effective formatting besides the styles part: its
// paragraph's style and every property element of its w:rPr with its
// attributes. Element names are marked '<' and attribute names '@', and
// every field ends in a NUL, which XML text cannot hold.
void propsKey(std::string &key, const char *paragraphStyle, const pugi::xml_node &rPr)
{
    key.assign(paragraphStyle);
    key += '\0';
    for (const pugi::xml_node &e : rPr.children()) {
        if (!isElement(e))
            continue;
        (key += '<') += e.name();
        key += '\0';
        for (const pugi::xml_attribute &a : e.attributes()) {
            (key += '@') += a.name();
            key += '\0';
            key += a.value();
            key += '\0';
        }
    }
}

} // namespace

void TDocxTextIndex::assign(TDocxWalkResult walk)
{
    FText = std::move(walk.Text);
    FLength = int(FText.size());
    FSegments = std::move(walk.Segments);
    FPlaces = std::move(walk.Places);
    FStoryStarts = std::move(walk.StoryStarts);
    FLastPara = {}; // its node may be gone, and another in its place
    FLastSegment = 0;
    FValid = true;
}

void TDocxTextIndex::invalidate()
{
    FValid = false;
    FText = QString();
}

void TDocxTextIndex::release()
{
    invalidate();
    FSegments = {};
    FPlaces = {};
    FPropsCache = {};
    FLastPara = {};
    FLastSegment = 0;
}

int TDocxTextIndex::segmentIndexAt(int pos) const
{
    // Callers mostly go through the text from start to end: search forward
    // from the last answer in growing steps, which stays near memory
    // already read, and only then in the whole index.
    const auto first = FSegments.begin();
    auto low = first, high = FSegments.end();
    const int count = int(FSegments.size());
    if (FLastSegment >= 0 && FLastSegment < count && FSegments[size_t(FLastSegment)].Start <= pos) {
        low = first + FLastSegment;
        for (int step = 1; FLastSegment + step < count; step *= 2) {
            if (FSegments[size_t(FLastSegment + step)].Start > pos) {
                high = first + FLastSegment + step;
                break;
            }
            low = first + FLastSegment + step;
        }
    }
    const auto it = std::upper_bound(low, high, pos, [](int p, const TDocxSegment &s) { return p < s.Start; });
    return FLastSegment = int(it - first) - 1;
}

const TRunProps &TDocxTextIndex::props(const TDocxSegment &segment) const
{
    // A mark's own formatting lives in the paragraph properties.
    const pugi::xml_node rPr = segment.isContent() ? segment.Props : FW.child(FW.child(segment.Para, "pPr"), "rPr");
    // Tags come in paragraph order: the last paragraph's style is asked for again.
    if (segment.Para != FLastPara) {
        FLastPara = segment.Para;
        FLastParaStyle = segment.Para ? FW.val(FW.child(FW.child(segment.Para, "pPr"), "pStyle")) : "";
    }
    propsKey(FPropsKey, FLastParaStyle, rPr);
    if (segment.Place) {
        FPropsKey += '#';
        FPropsKey.append(reinterpret_cast<const char *>(&segment.Place), sizeof segment.Place);
    }
    const auto cached = FPropsCache.find(FPropsKey);
    if (cached != FPropsCache.end())
        return cached->second;
    const QString characterStyle = QString::fromUtf8(FW.val(FW.child(rPr, "rStyle")));
    TRunProps props = FStyles.effective(QString::fromUtf8(FLastParaStyle), characterStyle,
                                        FStyles.parseRunProps(rPr, FW), FPlaces[segment.Place]);
    return FPropsCache.emplace(FPropsKey, std::move(props)).first->second;
}

TCharFormat TDocxTextIndex::format(int start, int end) const
{
    // The cache is cleared only here, before `props` points into it; adding
    // entries leaves the others where they are.
    if (FPropsCache.size() > kMaxCachedProps)
        FPropsCache.clear();
    const TRunProps defaults = FLength == 0 ? FStyles.effective(QString(), QString(), TRunProps()) : TRunProps();
    QVarLengthArray<const TRunProps *, 8> spanProps;
    if (FLength == 0) {
        spanProps.push_back(&defaults);
    } else {
        start = std::clamp(start, 0, FLength - 1);
        end = std::clamp(end, start + 1, FLength);
        QVarLengthArray<const TDocxSegment *, 4> marks;
        for (int i = segmentIndexAt(start); i < int(FSegments.size()) && FSegments[size_t(i)].Start < end; ++i) {
            const TDocxSegment &segment = FSegments[size_t(i)];
            // Marks only count when the span holds nothing else.
            if (segment.isContent())
                spanProps.push_back(&props(segment));
            else
                marks.push_back(&segment);
        }
        if (spanProps.empty())
            for (const TDocxSegment *mark : marks)
                spanProps.push_back(&props(*mark));
    }

    const TRunProps &first = *spanProps.front();
    TCharFormat format;
    format.Name = *first.Font;
    format.Size = *first.HalfPoints / 2.0;
    // Mixed colours give the first character's: a tag keeps a real colour.
    format.Color = first.Color.value_or(WordConst::wdColorAutomatic);
    const auto value = [&](auto member, auto convert) {
        const int v = convert(first.*member);
        for (const TRunProps *p : spanProps)
            if (convert(p->*member) != v)
                return WordConst::wdUndefined;
        return v;
    };
    const auto onOff = [](const std::optional<bool> &b) { return b.value_or(false) ? 1 : 0; };
    const auto number = [](const std::optional<int> &n) { return n.value_or(0); };
    format.Bold = value(&TRunProps::Bold, onOff);
    format.Italic = value(&TRunProps::Italic, onOff);
    format.StrikeThrough = value(&TRunProps::Strike, onOff);
    format.Underline = value(&TRunProps::Underline, number);
    format.HighlightColorIndex = value(&TRunProps::Highlight, number);
    for (const TRunProps *p : spanProps) {
        format.NameMixed = format.NameMixed || *p->Font != format.Name;
        format.SizeMixed = format.SizeMixed || *p->HalfPoints != *first.HalfPoints;
    }
    return format;
}

// The effective formatting of the index's segments, cached by what decides it.
#include "tdocxbackend.h"

#include "tdocxtree.h"

#include <string>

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

QString TDocxBackend::paragraphStyleOf(const pugi::xml_node &para) const
{
    if (!para)
        return {};
    return QString::fromUtf8(FW.val(FW.child(FW.child(para, "pPr"), "pStyle")));
}

const TRunProps &TDocxBackend::segmentProps(const TSegment &segment) const
{
    const bool isMark = segment.Kind != TSegKind::Text && segment.Kind != TSegKind::Char;
    // A mark's own formatting lives in the paragraph properties.
    const pugi::xml_node rPr = isMark ? FW.child(FW.child(segment.Para, "pPr"), "rPr") : segment.Props;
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
    TRunProps props = FStyles->effective(paragraphStyleOf(segment.Para), characterStyle,
                                         FStyles->parseRunProps(rPr, FW), FPlaces[segment.Place]);
    return FPropsCache.emplace(FPropsKey, std::move(props)).first->second;
}

/*
 * Applies a TFormatChange to a run's w:rPr while keeping the property elements in the order
 * kRunPropertyOrder lists them. TRunPropsEditor scans the rPr once and records, by rank, the first
 * element of each known property, a bitmask of the ranks present, and the first element it does
 * not know. ensure then adds a missing property before the nearest present later one, else before
 * the unknown ones, else at the end. applyFormat creates the rPr when needed and touches only the
 * fields the change sets.
 */
#include "core/docengine/docx/docxrunprops.h"

#include "core/docengine/docx/docxtree.h"
#include "core/docengine/docx/tdocxstyles.h"
#include "core/docengine/highlightcolors.h"

#include <bit>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace {

using DocxTree::isElement;

// Elements of w:rPr in the order the schema demands; Word refuses a part
// whose properties come in another order.
// clang-format off
constexpr const char *kRunPropertyOrder[] = {
    "rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike",
    "outline", "shadow", "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden",
    "color", "spacing", "w", "kern", "position", "sz", "szCs", "highlight", "u", "effect",
    "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em", "lang", "eastAsianLayout",
    "specVanish", "oMath",
};
// clang-format on

constexpr int kKnownRunProperties = int(std::size(kRunPropertyOrder));
// Rank r is kept as bit r of FPresent, so every rank must be below 64.
static_assert(kKnownRunProperties < 64, "the properties present are kept in a 64-bit mask");

// Evaluated at compile time when used as a template argument. A misspelled name gives
// kKnownRunProperties, which the static_assert in ensure then rejects.
constexpr int rankOf(std::string_view local)
{
    for (int i = 0; i < kKnownRunProperties; ++i)
        if (local == kRunPropertyOrder[i])
            return i;
    return kKnownRunProperties;
}

// This is the runtime lookup used while scanning. The map keys view the string literals of
// kRunPropertyOrder, so they stay valid for the whole program.
int runPropertyRank(const char *local)
{
    static const std::unordered_map<std::string_view, int> ranks = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < kKnownRunProperties; ++i)
            m.emplace(kRunPropertyOrder[i], i);
        return m;
    }();
    if (!local)
        return kKnownRunProperties; // extensions of other namespaces follow the standard ones
    const auto it = ranks.find(local);
    // Unknown names share the rank one past the last known one, so they sort after all standard
    // properties.
    return it == ranks.end() ? kKnownRunProperties : it->second;
}

// Finds and adds elements of one w:rPr in schema order, after one pass
// over its children.
class TRunPropsEditor {
public:
    TRunPropsEditor(const TWNames &w, pugi::xml_node rPr) : W(w), FRPr(rPr)
    {
        // Only the first element of each known property is recorded; later duplicates are ignored.
        for (pugi::xml_node n = rPr.first_child(); n; n = n.next_sibling()) {
            if (!isElement(n))
                continue;
            const int rank = runPropertyRank(W.local(n));
            if (rank < kKnownRunProperties) {
                if (!has(rank)) {
                    FSlots[rank] = n;
                    FPresent |= quint64(1) << rank;
                }
            } else if (!FFirstOther) {
                // New known properties must go before the first extension, so only the first
                // unknown element is kept.
                FFirstOther = n;
            }
        }
    }

    template<int Rank>
    pugi::xml_node ensure()
    {
        static_assert(Rank < kKnownRunProperties);
        if (has(Rank))
            return FSlots[Rank];
        const char *name = W.q(kRunPropertyOrder[Rank]).c_str();
        // Before the first property that the schema puts after this one.
        const quint64 later = FPresent >> (Rank + 1);
        // Example: with rFonts (rank 1) and sz (rank 23) present, ensure for b (rank 2) shifts by
        // 3, and the lowest set bit is 20, giving slot 3+20=23. So b is inserted before sz.
        const pugi::xml_node before = later ? FSlots[Rank + 1 + std::countr_zero(later)] : FFirstOther;
        FSlots[Rank] = before ? FRPr.insert_child_before(name, before) : FRPr.append_child(name);
        FPresent |= quint64(1) << Rank;
        return FSlots[Rank];
    }

    template<int Rank>
    void remove()
    {
        if (has(Rank))
            FRPr.remove_child(FSlots[Rank]);
        FSlots[Rank] = pugi::xml_node();
        // The bit is cleared even when nothing was present, so has() never points at a removed
        // node.
        FPresent &= ~(quint64(1) << Rank);
    }

    void setVal(pugi::xml_node e, const char *value) { setAttr(e, W.q("val"), value); }

    // An existing attribute is overwritten rather than added a second time.
    static void setAttr(pugi::xml_node e, const std::string &name, const char *value)
    {
        pugi::xml_attribute a = e.attribute(name.c_str());
        if (!a)
            a = e.append_attribute(name.c_str());
        a.set_value(value);
    }

    template<int Rank>
    void setToggle(bool on)
    {
        // An element with no val means on. Off needs an explicit "0" so that a style's on is
        // overridden.
        pugi::xml_node e = ensure<Rank>();
        if (on)
            e.remove_attribute(W.q("val").c_str());
        else
            setVal(e, "0");
    }

private:
    const TWNames &W;
    pugi::xml_node FRPr;
    pugi::xml_node FSlots[kKnownRunProperties];
    quint64 FPresent = 0; // bit r: FSlots[r] holds an element
    pugi::xml_node FFirstOther;

    bool has(int rank) const { return (FPresent >> rank) & 1; }
};

} // namespace

// Exposes the editor's attribute setter to other callers of DocxRunProps.
void DocxRunProps::setAttr(pugi::xml_node e, const std::string &name, const char *value)
{
    TRunPropsEditor::setAttr(e, name, value);
}

using DocxRunProps::setAttr;

void DocxRunProps::applyFormat(const TWNames &w, const TDocxStyles &styles, pugi::xml_node run,
                               const TFormatChange &change)
{
    if (change.isEmpty())
        return;
    pugi::xml_node rPr = w.child(run, "rPr");
    // rPr is prepended because the schema puts it before the run's content.
    if (!rPr)
        rPr = run.prepend_child(w.q("rPr").c_str());
    TRunPropsEditor props(w, rPr);
    if (change.Name) {
        // Theme font attributes take precedence over explicit names, so they are removed before
        // the four script slots are set to the new name.
        pugi::xml_node fonts = props.ensure<rankOf("rFonts")>();
        for (const char *theme : {"asciiTheme", "hAnsiTheme", "eastAsiaTheme", "cstheme"})
            fonts.remove_attribute(w.q(theme).c_str());
        const QByteArray name = change.Name->toUtf8();
        for (const char *slot : {"ascii", "hAnsi", "eastAsia", "cs"})
            setAttr(fonts, w.q(slot), name.constData());
    }
    if (change.Size) {
        // Points are doubled into half-points, rounded, and kept at least 1. So 10.5 gives 21, and
        // 0.2 rounds to 0, which becomes 1.
        const QByteArray halfPoints = QByteArray::number(qMax(1, qRound(*change.Size * 2)));
        props.setVal(props.ensure<rankOf("sz")>(), halfPoints.constData());
        // Both the ordinary and the complex-script size are set so that all text in the run takes
        // the new size.
        props.setVal(props.ensure<rankOf("szCs")>(), halfPoints.constData());
    }
    if (change.Bold)
        props.setToggle<rankOf("b")>(*change.Bold);
    if (change.Italic)
        props.setToggle<rankOf("i")>(*change.Italic);
    if (change.StrikeThrough)
        props.setToggle<rankOf("strike")>(*change.StrikeThrough);
    if (change.Underline) {
        const char *kind =
            *change.Underline == WordConst::wdUnderlineNone ? "none" : DocxValues::underlineName(*change.Underline);
        props.setVal(props.ensure<rankOf("u")>(), kind);
    }
    if (change.Color) {
        pugi::xml_node color = props.ensure<rankOf("color")>();
        // A theme colour would win over the value written here.
        for (const char *theme : {"themeColor", "themeTint", "themeShade"})
            color.remove_attribute(w.q(theme).c_str());
        const quint32 c = *change.Color;
        char value[8] = "auto";
        if (c < WordConst::wdColorAutomatic) {
            // RRGGBB from 0x00BBGGRR; snprintf would cost more than the rest of the edit.
            constexpr char digits[] = "0123456789ABCDEF";
            // Swaps the low and high bytes. For example, c=0x0000FF gives rgb=0xFF0000, written as
            // "FF0000". Any value from wdColorAutomatic up is written as "auto".
            const quint32 rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
            for (int i = 0; i < 6; ++i)
                value[i] = digits[(rgb >> (20 - 4 * i)) & 0xF];
            value[6] = 0;
        }
        props.setVal(color, value);
    }
    if (change.HighlightColorIndex) {
        const int index = *change.HighlightColorIndex;
        // Indexes 1 to 16 name a highlight colour. Any other index means no highlight of the run's
        // own.
        if (index >= 1 && index <= 16) {
            props.setVal(props.ensure<rankOf("highlight")>(), highlightByIndex(index)->Name);
        } else {
            props.remove<rankOf("highlight")>();
            // Removing the run's element is enough unless a style could still supply a highlight.
            if (styles.stylesHighlight()) {
                pugi::xml_node para = run.parent();
                while (para && !w.is(para, "p"))
                    para = para.parent();
                // The paragraph style comes from the nearest enclosing w:p, and the character
                // style from this rPr.
                const QString paragraphStyle = QString::fromUtf8(w.val(w.child(w.child(para, "pPr"), "pStyle")));
                const QString characterStyle = QString::fromUtf8(w.val(w.child(rPr, "rStyle")));
                // Only a style's highlight needs an explicit "none" over it.
                if (styles.styleBase(paragraphStyle, characterStyle).Highlight.value_or(0) != 0)
                    props.setVal(props.ensure<rankOf("highlight")>(), "none");
            }
        }
    }
}

/*
 * Reads styles.xml and the theme into run-property records and works out the formatting a run ends
 * up with. The layers go in this order: the document defaults, then the table style's whole-table
 * and part formatting, then the paragraph style chain, then the character style chain, and last
 * the direct formatting. Most properties take the topmost value that is set. Bold, italic and
 * strike instead switch at each level that turns them on. DocxValues translates attribute strings
 * into the word processor's numbers and back. styleBase caches each combination of styles in
 * FBaseCache, so repeated lookups skip walking the chains.
 */
#include "core/docengine/docx/tdocxstyles.h"

#include "core/docengine/highlightcolors.h"
#include "core/docengine/idocumentbackend.h"

#include <QSet>

#include <cstdlib>
#include <cstring>

namespace {

// A basedOn chain longer than this is a loop or a hostile file.
constexpr int kMaxStyleChain = 64;

// One entry of a name-to-number table, searched linearly.
struct TNamedIndex {
    const char *name;
    int index;
};

// The word processor's own numbers for the kinds it knows.
constexpr TNamedIndex kUnderlines[] = {
    {"none", 0},         {"single", 1},       {"words", 2},          {"double", 3},           {"dotted", 4},
    {"thick", 6},        {"dash", 7},         {"dotDash", 9},        {"dotDotDash", 10},      {"wave", 11},
    {"dottedHeavy", 20}, {"dashedHeavy", 23}, {"dashDotHeavy", 25},  {"dashDotDotHeavy", 26}, {"wavyHeavy", 27},
    {"dashLong", 39},    {"wavyDouble", 43},  {"dashLongHeavy", 55},
};

// Only a level that turns the toggle on flips it. For example, starting unset, a paragraph style
// with bold on gives true, and a character style with bold on then gives false.
void xorToggle(std::optional<bool> &result, const std::optional<bool> &level)
{
    if (level && *level)
        result = !result.value_or(false);
}

} // namespace

// Each member that upper sets replaces this one, and members upper leaves unset keep their lower
// value. A Highlight of 0 is set, so it clears a lower highlight.
void TRunProps::overrideWith(const TRunProps &upper)
{
    if (upper.Font)
        Font = upper.Font;
    if (upper.HalfPoints)
        HalfPoints = upper.HalfPoints;
    if (upper.Bold)
        Bold = upper.Bold;
    if (upper.Italic)
        Italic = upper.Italic;
    if (upper.Strike)
        Strike = upper.Strike;
    if (upper.Underline)
        Underline = upper.Underline;
    if (upper.Color)
        Color = upper.Color;
    if (upper.Highlight)
        Highlight = upper.Highlight;
}

int DocxValues::underlineKind(const char *name)
{
    // Names missing from the table also give a single underline, so every w:u underlines in some
    // way unless its value is "none".
    if (!*name) // <w:u/> without a value is a single underline
        return WordConst::wdUnderlineSingle;
    for (const auto &u : kUnderlines)
        if (std::strcmp(u.name, name) == 0)
            return u.index;
    return WordConst::wdUnderlineSingle;
}

const char *DocxValues::underlineName(int kind)
{
    // Looking up a number missing from the table gives "single", matching what underlineKind
    // assumes.
    for (const auto &u : kUnderlines)
        if (u.index == kind)
            return u.name;
    return "single";
}

std::optional<quint32> DocxValues::parseColor(const char *value)
{
    // An empty value or "auto" gives the automatic colour. A wrong length or a non-hex character
    // gives nullopt, and parseRunProps then leaves Color unset.
    if (!*value || std::strcmp(value, "auto") == 0)
        return WordConst::wdColorAutomatic;
    if (std::strlen(value) != 6)
        return std::nullopt;
    char *end = nullptr;
    const unsigned long rgb = std::strtoul(value, &end, 16);
    if (*end)
        return std::nullopt;
    // The red, green and blue bytes are swapped into BGR order. For example, "FF8000" gives r
    // 0xFF, g 0x80 and b 0, which makes 0x0080FF.
    const quint32 r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return (b << 16) | (g << 8) | r;
}

bool DocxValues::parseOnOff(const pugi::xml_node &element, const TWNames &w)
{
    // A w:val that is absent means on, and every value except "0", "false" and "off" also means
    // on.
    if (!w.hasVal(element))
        return true;
    const char *v = w.val(element);
    return !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
}

bool DocxValues::parseOnOffValue(const char *v)
{
    // This is stricter than parseOnOff: only "1", "true" and "on" count, so an empty or missing
    // attribute means off.
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0 || std::strcmp(v, "on") == 0;
}

TThemeFonts TThemeFonts::parse(const pugi::xml_document &theme)
{
    TThemeFonts fonts;
    // The DrawingML prefix is "a" in every producer's output.
    const pugi::xml_node scheme = theme.document_element().child("a:themeElements").child("a:fontScheme");
    const auto face = [&](const char *font, const char *script) {
        return QString::fromUtf8(scheme.child(font).child(script).attribute("typeface").value());
    };
    fonts.MajorLatin = face("a:majorFont", "a:latin");
    fonts.MinorLatin = face("a:minorFont", "a:latin");
    fonts.MajorEastAsia = face("a:majorFont", "a:ea");
    fonts.MinorEastAsia = face("a:minorFont", "a:ea");
    fonts.MajorBidi = face("a:majorFont", "a:cs");
    fonts.MinorBidi = face("a:minorFont", "a:cs");
    return fonts;
}

QString TThemeFonts::resolve(const char *designation) const
{
    // Any designation that does not begin with "major" is read as minor. The text after the first
    // five characters chooses the script, and every script other than EastAsia and Bidi resolves
    // to Latin.
    const bool major = std::strncmp(designation, "major", 5) == 0;
    const char *script = designation + 5;
    if (std::strcmp(script, "EastAsia") == 0)
        return major ? MajorEastAsia : MinorEastAsia;
    if (std::strcmp(script, "Bidi") == 0)
        return major ? MajorBidi : MinorBidi;
    return major ? MajorLatin : MinorLatin;
}

namespace {

quint16 tablePartBit(const char *type)
{
    // This maps a tblStylePr type to its TableParts bit.
    static constexpr std::pair<const char *, quint16> kParts[] = {
        {"band1Vert", TableParts::Band1Vert}, {"band2Vert", TableParts::Band2Vert},
        {"band1Horz", TableParts::Band1Horz}, {"band2Horz", TableParts::Band2Horz},
        {"firstCol", TableParts::FirstCol},   {"lastCol", TableParts::LastCol},
        {"firstRow", TableParts::FirstRow},   {"lastRow", TableParts::LastRow},
        {"neCell", TableParts::NeCell},       {"nwCell", TableParts::NwCell},
        {"seCell", TableParts::SeCell},       {"swCell", TableParts::SwCell},
    };
    for (const auto &[name, bit] : kParts)
        if (std::strcmp(type, name) == 0)
            return bit;
    return 0; // wholeTable is the style's own w:rPr
}

// The font a name designates. LibreOffice writes the alternates it knows
// for a font into the name ("Liberation Serif;Times New Roman"); the word
// processor reports the first.
QString firstFontName(const char *value)
{
    // The text before the first ';' is taken and trimmed, and a name without ';' is trimmed whole.
    const char *end = std::strchr(value, ';');
    return (end ? QString::fromUtf8(value, end - value) : QString::fromUtf8(value)).trimmed();
}

} // namespace

TDocxStyles::TDocxStyles(const pugi::xml_document *styles, const pugi::xml_document *theme)
{
    // The theme is parsed first because parseRunProps resolves theme fonts through FTheme.
    if (theme)
        FTheme = TThemeFonts::parse(*theme);
    if (!styles)
        return;
    const pugi::xml_node root = styles->document_element();
    const TWNames w(root);
    // A missing docDefaults path gives a null node, which leaves every default unset.
    FDefaults = parseRunProps(w.child(w.child(w.child(root, "docDefaults"), "rPrDefault"), "rPr"), w);
    for (const pugi::xml_node &style : root.children(w.q("style").c_str())) {
        const QString id = QString::fromUtf8(w.attr(style, "styleId").value());
        const char *type = w.attr(style, "type").value();
        const bool isDefault = DocxValues::parseOnOffValue(w.attr(style, "default").value());
        // For each type, the first style marked default is the one kept.
        if (isDefault && std::strcmp(type, "paragraph") == 0 && FDefaultParagraphStyle.isEmpty())
            FDefaultParagraphStyle = id;
        if (isDefault && std::strcmp(type, "character") == 0 && FDefaultCharacterStyle.isEmpty())
            FDefaultCharacterStyle = id;
        if (isDefault && std::strcmp(type, "table") == 0 && FDefaultTableStyle.isEmpty())
            FDefaultTableStyle = id;
        // A repeated styleId reuses the entry: BasedOn and Props are replaced, and its part props
        // are appended after the earlier ones.
        TStyle &record = FStyles[id];
        record.BasedOn = QString::fromUtf8(w.val(w.child(style, "basedOn")));
        record.Props = parseRunProps(w.child(style, "rPr"), w);
        for (const pugi::xml_node &part : style.children(w.q("tblStylePr").c_str()))
            if (const quint16 bit = tablePartBit(w.attr(part, "type").value()))
                record.PartProps.emplace_back(bit, parseRunProps(w.child(part, "rPr"), w));
        // This records whether any style or the defaults set a non-zero highlight.
        FStylesHighlight = FStylesHighlight || record.Props.Highlight.value_or(0) != 0;
    }
    FStylesHighlight = FStylesHighlight || FDefaults.Highlight.value_or(0) != 0;
}

TRunProps TDocxStyles::parseRunProps(const pugi::xml_node &rPr, const TWNames &w) const
{
    TRunProps props;
    for (const pugi::xml_node &e : rPr.children()) {
        const char *name = w.local(e);
        if (!name)
            continue;
        if (std::strcmp(name, "rFonts") == 0) {
            // A theme attribute takes precedence over the explicit name.
            // A theme font without a theme part falls back to the name.
            for (const char *attr : {"asciiTheme", "ascii", "hAnsiTheme", "hAnsi"}) {
                // The first of asciiTheme, ascii, hAnsiTheme and hAnsi that gives a non-empty font
                // wins. A theme designation with no theme part resolves to empty and falls through
                // to the next attribute.
                const pugi::xml_attribute a = w.attr(e, attr);
                const QString font = !a          ? QString()
                    : std::strstr(attr, "Theme") ? FTheme.resolve(a.value())
                                                 : firstFontName(a.value());
                if (!font.isEmpty()) {
                    props.Font = font;
                    break;
                }
            }
        } else if (std::strcmp(name, "sz") == 0) {
            // The size is in half points, so "24" means 12 points. A value that is zero, negative
            // or not a number leaves HalfPoints unset.
            const int halfPoints = std::atoi(w.val(e));
            if (halfPoints > 0)
                props.HalfPoints = halfPoints;
        } else if (std::strcmp(name, "b") == 0) {
            props.Bold = DocxValues::parseOnOff(e, w);
        } else if (std::strcmp(name, "i") == 0) {
            props.Italic = DocxValues::parseOnOff(e, w);
        } else if (std::strcmp(name, "strike") == 0) {
            props.Strike = DocxValues::parseOnOff(e, w);
        } else if (std::strcmp(name, "u") == 0) {
            props.Underline = DocxValues::underlineKind(w.val(e));
        } else if (std::strcmp(name, "color") == 0) {
            if (auto color = DocxValues::parseColor(w.val(e)))
                props.Color = color;
        } else if (std::strcmp(name, "highlight") == 0) {
            const THighlightColor *highlight = highlightByName(w.val(e));
            // A name that is not recognised still sets Highlight to 0, so it hides a highlight
            // from a lower level.
            props.Highlight = highlight ? highlight->Index : 0; // unknown names give none
        }
    }
    return props;
}

// The style's own chain, base first: non-toggles inherit by override, and a
// toggle takes its nearest definition in the chain.
std::vector<const TDocxStyles::TStyle *> TDocxStyles::chainOf(const QString &id) const
{
    // The style itself comes first, then each style it is based on, so callers go in reverse to
    // apply the base first.
    std::vector<const TStyle *> chain;
    QSet<QString> seen;
    // The walk stops at an empty BasedOn, at an id that is not defined, at an id already seen (a
    // loop), or at kMaxStyleChain styles.
    for (QString current = id; !current.isEmpty() && chain.size() < size_t(kMaxStyleChain);) {
        if (seen.contains(current))
            break;
        seen.insert(current);
        const auto it = FStyles.constFind(current);
        if (it == FStyles.constEnd())
            break;
        chain.push_back(&*it);
        current = it->BasedOn;
    }
    return chain;
}

// The whole table's formatting, then each part's in the order in which the
// word processor lets one part win over another (the bits' order), each
// along the style's chain from its base.
TRunProps TDocxStyles::tableProps(const TableParts::TCellPlace &cell) const
{
    // The whole-table properties of every style in the chain are applied from the base up.
    const std::vector<const TStyle *> chain = chainOf(cell.Style);
    TRunProps props;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        props.overrideWith((*it)->Props);
    // Bits are applied from the lowest value upward, so a higher part bit wins where parts
    // overlap. The bit && test ends the loop if shifting past 0x8000 wraps to 0.
    for (quint16 bit = 1; bit && bit <= cell.Parts; bit = quint16(bit << 1)) {
        if (!(cell.Parts & bit))
            continue;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const auto &[partBit, partProps] : (*it)->PartProps)
                if (partBit == bit)
                    props.overrideWith(partProps);
    }
    return props;
}

// nearestToggles must not be null.
TRunProps TDocxStyles::chainProps(const QString &id, TRunProps *nearestToggles) const
{
    const std::vector<const TStyle *> chain = chainOf(id);
    TRunProps props;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        props.overrideWith((*it)->Props);
    // After the base-first merge, each toggle holds its nearest definition in the chain. It is
    // moved out, so the caller can switch it rather than override it.
    nearestToggles->Bold = props.Bold;
    nearestToggles->Italic = props.Italic;
    nearestToggles->Strike = props.Strike;
    props.Bold.reset();
    props.Italic.reset();
    props.Strike.reset();
    return props;
}

const TRunProps &TDocxStyles::styleBase(const QString &paragraphStyle, const QString &characterStyle,
                                        const TableParts::TCellPlace &cell) const
{
    // A NUL character separates the names in the key. Parts + 1 keeps a zero Parts value from
    // becoming a further NUL character.
    QString key = paragraphStyle + QChar(0) + characterStyle;
    if (!cell.Style.isEmpty())
        key += QChar(0) + cell.Style + QChar(0) + QChar(char16_t(cell.Parts + 1));
    const auto cached = FBaseCache.constFind(key);
    if (cached != FBaseCache.constEnd())
        return *cached;

    // Empty style names fall back to the default paragraph and character styles that the
    // constructor found.
    const QString pId = paragraphStyle.isEmpty() ? FDefaultParagraphStyle : paragraphStyle;
    const QString cId = characterStyle.isEmpty() ? FDefaultCharacterStyle : characterStyle;
    TRunProps below = FDefaults;
    if (!cell.Style.isEmpty())
        below.overrideWith(tableProps(cell));
    TRunProps base = below;
    TRunProps pToggles, cToggles;
    base.overrideWith(chainProps(pId, &pToggles));
    base.overrideWith(chainProps(cId, &cToggles));
    // Toggles switch at each level of the hierarchy that turns them on.
    for (auto member : {&TRunProps::Bold, &TRunProps::Italic, &TRunProps::Strike}) {
        std::optional<bool> value = below.*member;
        xorToggle(value, pToggles.*member);
        xorToggle(value, cToggles.*member);
        base.*member = value;
    }
    return *FBaseCache.insert(key, base);
}

TRunProps TDocxStyles::effective(const QString &paragraphStyle, const QString &characterStyle, const TRunProps &direct,
                                 const TableParts::TCellPlace &cell) const
{
    TRunProps props = styleBase(paragraphStyle, characterStyle, cell);
    // Direct formatting overrides every member, toggles included, with no switching.
    props.overrideWith(direct);
    // What the word processor assumes when no part says anything.
    if (!props.Font)
        props.Font = QStringLiteral("Times New Roman");
    if (!props.HalfPoints)
        props.HalfPoints = 20;
    return props;
}

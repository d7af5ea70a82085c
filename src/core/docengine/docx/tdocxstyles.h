#pragma once

#include "core/docengine/docx/docxxml.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// Character properties that one level of formatting (document defaults, a
// style, direct formatting) sets; an empty optional leaves the level below.
struct TRunProps {
    std::optional<QString> Font; // theme fonts already resolved to a name
    std::optional<int> HalfPoints;
    std::optional<bool> Bold;
    std::optional<bool> Italic;
    std::optional<bool> Strike;
    std::optional<int> Underline;
    std::optional<quint32> Color; // 0x00BBGGRR or WordConst::wdColorAutomatic
    std::optional<int> Highlight; // the word processor's index, 0 none

    // Properties of `upper` replace those here (non-toggle inheritance).
    void overrideWith(const TRunProps &upper);
};

// The fonts of the document's theme part.
struct TThemeFonts {
    QString MajorLatin, MinorLatin, MajorEastAsia, MinorEastAsia, MajorBidi, MinorBidi;
    static TThemeFonts parse(const pugi::xml_document &theme);
    // A theme font designation (minorHAnsi, majorAscii...) to its typeface.
    QString resolve(const char *designation) const;
};

// The parts of a table that a table style can format apart (w:tblStylePr),
// as bits; a cell is in several at once.
namespace TableParts {
enum : quint16 {
    Band1Vert = 1 << 0,
    Band2Vert = 1 << 1,
    Band1Horz = 1 << 2,
    Band2Horz = 1 << 3,
    FirstCol = 1 << 4,
    LastCol = 1 << 5,
    FirstRow = 1 << 6,
    LastRow = 1 << 7,
    NeCell = 1 << 8,
    NwCell = 1 << 9,
    SeCell = 1 << 10,
    SwCell = 1 << 11,
};
// Where a text sits in a table: the table's style and the parts its cell is in.
struct TCellPlace {
    QString Style; // empty: not in a table, or a table without a style
    quint16 Parts = 0;
    bool operator==(const TCellPlace &) const = default;
};
} // namespace TableParts

// Effective character formatting of the main story: the styles part and
// the theme, read once; copies are cheap to share between documents.
class TDocxStyles {
public:
    TDocxStyles() = default;
    // Either document may be null when the package has no such part.
    TDocxStyles(const pugi::xml_document *styles, const pugi::xml_document *theme);

    // The properties one w:rPr element sets.
    TRunProps parseRunProps(const pugi::xml_node &rPr, const TWNames &w) const;
    // Everything below direct formatting for a run in a paragraph of the
    // given styles (empty ids: the defaults), toggles resolved.
    // A table style's formatting lies below the paragraph's.
    const TRunProps &styleBase(const QString &paragraphStyle, const QString &characterStyle,
                               const TableParts::TCellPlace &cell = {}) const;
    // Final values: direct formatting set absolutely over the style base,
    // with the word processor's fallbacks for what nothing sets.
    TRunProps effective(const QString &paragraphStyle, const QString &characterStyle, const TRunProps &direct,
                        const TableParts::TCellPlace &cell = {}) const;
    // The style of tables that name none.
    const QString &defaultTableStyle() const { return FDefaultTableStyle; }
    // Whether any style or the defaults set a highlight (hardly ever).
    bool stylesHighlight() const { return FStylesHighlight; }

private:
    struct TStyle {
        QString BasedOn;
        TRunProps Props;
        // A table style's formatting of parts of the table, by part bit.
        std::vector<std::pair<quint16, TRunProps>> PartProps;
    };
    std::vector<const TStyle *> chainOf(const QString &id) const;
    TRunProps chainProps(const QString &id, TRunProps *nearestToggles) const;
    TRunProps tableProps(const TableParts::TCellPlace &cell) const;

    TThemeFonts FTheme;
    TRunProps FDefaults;
    QHash<QString, TStyle> FStyles;
    QString FDefaultParagraphStyle;
    QString FDefaultCharacterStyle;
    QString FDefaultTableStyle;
    bool FStylesHighlight = false;
    mutable QHash<QString, TRunProps> FBaseCache;
};

// Maps between the package's names and the word processor's numbers.
namespace DocxValues {
int underlineKind(const char *name);  // "none" 0, "single" 1, other kinds > 1
const char *underlineName(int kind);
std::optional<quint32> parseColor(const char *value); // "auto" gives wdColorAutomatic
// A w:b-like element: present without w:val means on.
bool parseOnOff(const pugi::xml_node &element, const TWNames &w);
// An on/off attribute value ("1", "true", "on").
bool parseOnOffValue(const char *value);
} // namespace DocxValues

/*
 * Flattens WordprocessingML stories into one text string plus a segment per piece of shown text.
 * Each segment points back at its node, its paragraph, its run properties and the table-cell place
 * it sits in. Control goes blocks, block, paragraph or table, cell, inlines, run, and then add or
 * addText. Paragraphs end in \r, and cells and rows end in \r\a. Several pieces of walker state
 * last across calls: FPlace and FCellEnd are saved and restored around tables and cells, the field
 * stack runs across runs and paragraphs, and FPlaceIndex lets the cells of one style share their
 * entries in Places.
 */
#include "core/docengine/docx/tdocxstorywalker.h"

#include "core/docengine/editbatch.h"

#include <cstring>

namespace {

// The scan tests eight bytes at a time against their high bits, then checks the remaining bytes
// one by one. memcpy reads words that may not be aligned.
bool isAscii(const char *text, size_t size)
{
    size_t i = 0;
    for (quint64 word; i + 8 <= size; i += 8) {
        std::memcpy(&word, text + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// Which parts of a table its style formats apart (w:tblLook).
struct TTableLook {
    bool HeadRow = false, TotalRow = false, HeadCol = false, TotalCol = false;
    bool HBands = true, VBands = true;

    TTableLook(const TWNames &w, const pugi::xml_node &look)
    {
        // With no tblLook, no heading or total parts apply, and both kinds of band are on.
        if (!look)
            return;
        // The attribute form is chosen when any of firstRow, firstColumn or noHBand is present;
        // otherwise the val hex mask is read.
        if (w.attr(look, "firstRow") || w.attr(look, "firstColumn") || w.attr(look, "noHBand")) {
            // parseOnOffValue takes a missing attribute as off. A table without noHBand therefore
            // keeps its horizontal bands.
            const auto on = [&](const char *name) { return DocxValues::parseOnOffValue(w.attr(look, name).value()); };
            HeadRow = on("firstRow");
            TotalRow = on("lastRow");
            HeadCol = on("firstColumn");
            TotalCol = on("lastColumn");
            HBands = !on("noHBand");
            VBands = !on("noVBand");
            return;
        }
        // The older form: one hexadecimal mask.
        const uint bits = QByteArray(w.val(look)).toUInt(nullptr, 16);
        HeadRow = bits & 0x0020;
        TotalRow = bits & 0x0040;
        HeadCol = bits & 0x0080;
        TotalCol = bits & 0x0100;
        HBands = !(bits & 0x0200);
        VBands = !(bits & 0x0400);
    }

    quint16 partsOf(size_t row, size_t rows, size_t col, size_t cols) const
    {
        using namespace TableParts;
        // The first row counts as a heading only if HeadRow is set, and the last row counts as a
        // total only if TotalRow is set. The same holds for columns.
        const bool first = HeadRow && row == 0, last = TotalRow && row + 1 == rows;
        const bool left = HeadCol && col == 0, right = TotalCol && col + 1 == cols;
        quint16 parts = 0;
        // Bands count from the first row and column that are not headings.
        if (HBands && !first)
            parts |= ((row - (HeadRow ? 1 : 0)) % 2 == 0) ? Band1Horz : Band2Horz;
        if (VBands && !left)
            parts |= ((col - (HeadCol ? 1 : 0)) % 2 == 0) ? Band1Vert : Band2Vert;
        // For example, with HeadRow set and horizontal bands on, row 0 gets FirstRow only, row 1
        // gets Band1Horz and row 2 gets Band2Horz. The !first test also keeps row - 1 from
        // wrapping at row 0.
        parts |= (left ? FirstCol : 0) | (right ? LastCol : 0) | (first ? FirstRow : 0) | (last ? LastRow : 0);
        parts |= (first && right ? NeCell : 0) | (first && left ? NwCell : 0) | (last && right ? SeCell : 0)
            | (last && left ? SwCell : 0);
        return parts;
    }
};

} // namespace

void TDocxStoryWalker::reserveFor(qint64 partBytes)
{
    // Text takes about a third of its part's bytes; room for half keeps the
    // growing string from being copied over and over. Pages never written
    // cost no memory.
    FResult.Text.reserve(qsizetype(partBytes / 2));
    FResult.Segments.reserve(size_t(partBytes / 48)); // about one per 60 bytes
}

void TDocxStoryWalker::otherStory(const pugi::xml_node &container)
{
    const qsizetype start = FResult.Text.size();
    const size_t segments = FResult.Segments.size();
    blocks(container);
    // A blank story is cut back to where it began, along with its segments, so nothing of it
    // remains in the result.
    if (IsBlankStory(QStringView(FResult.Text).mid(start))) {
        FResult.Text.truncate(start);
        FResult.Segments.erase(FResult.Segments.begin() + qsizetype(segments), FResult.Segments.end());
        return;
    }
    FResult.StoryStarts.push_back(int(start));
}

void TDocxStoryWalker::blocks(const pugi::xml_node &container)
{
    for (const pugi::xml_node &child : container.children())
        block(child);
}

void TDocxStoryWalker::block(const pugi::xml_node &node)
{
    // A null name skips the node along with everything below it.
    const char *name = W.local(node);
    if (!name)
        return;
    // Content controls give up only their sdtContent, while customXml, ins and moveTo are walked
    // as plain containers. Any other element, such as del or moveFrom, shows no text.
    if (std::strcmp(name, "p") == 0)
        paragraph(node);
    else if (std::strcmp(name, "tbl") == 0)
        table(node);
    else if (std::strcmp(name, "sdt") == 0)
        blocks(W.child(node, "sdtContent"));
    else if (std::strcmp(name, "customXml") == 0 || std::strcmp(name, "ins") == 0 || std::strcmp(name, "moveTo") == 0)
        blocks(node);
}

void TDocxStoryWalker::add(TDocxSegKind kind, const pugi::xml_node &node, const pugi::xml_node &para, QStringView text,
                           const pugi::xml_node &props)
{
    // Empty text adds nothing, so no segment has zero length.
    if (text.isEmpty())
        return;
    FResult.Segments.push_back({int(FResult.Text.size()), int(text.size()), kind, FPlace, node, para, props});
    FResult.Text += text;
}

// Text as it is stored, UTF-8; nearly all of it is ASCII, which goes in
// without a temporary string.
void TDocxStoryWalker::addText(const pugi::xml_node &t, const pugi::xml_node &para, const pugi::xml_node &props)
{
    const char *utf8 = t.text().get();
    const size_t n = std::strlen(utf8);
    QString &text = FResult.Text;
    const qsizetype start = text.size();
    // For ASCII bytes, the Latin-1 view gives the same characters as UTF-8 decoding, without
    // building a temporary string.
    if (isAscii(utf8, n))
        text.append(QLatin1StringView(utf8, qsizetype(n)));
    else
        text.append(QString::fromUtf8(utf8));
    // An empty w:t adds no segment.
    if (text.size() > start)
        FResult.Segments.push_back({int(start), int(text.size() - start), TDocxSegKind::Text, FPlace, t, para, props});
}

void TDocxStoryWalker::paragraph(const pugi::xml_node &p)
{
    inlines(p, p);
    // The paragraph that ends a cell gets \r\a instead of \r, so a cell's text ends in the cell
    // mark.
    if (p == FCellEnd)
        add(TDocxSegKind::CellEnd, p, p, u"\r\a");
    else
        add(TDocxSegKind::ParaMark, p, p, u"\r");
}

bool TDocxStoryWalker::isBlock(const TWNames &w, const pugi::xml_node &n)
{
    return w.is(n, "p") || w.is(n, "tbl") || w.is(n, "sdt") || w.is(n, "customXml");
}

// The paragraph whose mark ends the cell: its last, also when content
// controls or custom XML wrap it.
pugi::xml_node TDocxStoryWalker::cellEndParagraph(pugi::xml_node container) const
{
    // The depth limit of 64 bounds the descent through wrappers that are nested inside one
    // another.
    for (int depth = 0; container && depth < 64; ++depth) {
        pugi::xml_node last;
        for (pugi::xml_node n = container.last_child(); n; n = n.previous_sibling())
            if (isBlock(W, n)) {
                last = n;
                break;
            }
        // If the last block is a table, or there is no block at all, no paragraph ends the cell
        // and the result is null.
        if (!last || W.is(last, "p") || W.is(last, "tbl"))
            return last && W.is(last, "p") ? last : pugi::xml_node();
        // The descent goes into the last wrapper: into its sdtContent for a content control, or
        // into itself for customXml.
        container = W.is(last, "sdt") ? W.child(last, "sdtContent") : last;
    }
    return {};
}

void TDocxStoryWalker::cell(const pugi::xml_node &tc)
{
    // The enclosing cell's end paragraph is saved, so a table nested in this cell cannot leave
    // FCellEnd pointing into it.
    const pugi::xml_node outer = FCellEnd;
    FCellEnd = cellEndParagraph(tc);
    const pugi::xml_node mine = FCellEnd;
    for (const pugi::xml_node &child : tc.children())
        block(child);
    FCellEnd = outer;
    // When no paragraph ends the cell, for example when the cell ends in a table, the cell mark is
    // its own segment on tc with no paragraph.
    if (!mine)
        add(TDocxSegKind::CellEnd, tc, pugi::xml_node(), u"\r\a");
}

void TDocxStoryWalker::table(const pugi::xml_node &tbl)
{
    const pugi::xml_node tblPr = W.child(tbl, "tblPr");
    QString style = QString::fromUtf8(W.val(W.child(tblPr, "tblStyle")));
    // With neither its own style nor a default, the table has no places, and its cells get place
    // 0.
    if (style.isEmpty())
        style = FDefaultTableStyle;
    const TTableLook look(W, W.child(tblPr, "tblLook"));
    std::vector<pugi::xml_node> rows, cells;
    forEachWrapped(tbl, "tr", [&rows](const pugi::xml_node &tr) { rows.push_back(tr); });
    const quint16 outer = FPlace;
    // The places of this style, found once for the table.
    std::vector<std::pair<quint16, quint16>> *places = style.isEmpty() ? nullptr : &FPlaceIndex[style];
    for (size_t r = 0; r < rows.size(); ++r) {
        cells.clear();
        forEachWrapped(rows[r], "tc", [&cells](const pugi::xml_node &tc) { cells.push_back(tc); });
        for (size_t c = 0; c < cells.size(); ++c) {
            // Each cell's place comes from its row and column among the cells actually found, so
            // rows with fewer cells count their own last column.
            FPlace = places ? placeOf(style, look.partsOf(r, rows.size(), c, cells.size()), *places) : 0;
            cell(cells[c]);
        }
        // The row mark takes the enclosing table's place rather than the last cell's.
        FPlace = outer;
        add(TDocxSegKind::RowEnd, rows[r], pugi::xml_node(), u"\r\a");
    }
}

// The index of the place in Places; byParts holds the style's places
// known so far, a handful at most.
quint16 TDocxStoryWalker::placeOf(const QString &style, quint16 parts,
                                  std::vector<std::pair<quint16, quint16>> &byParts)
{
    // A linear search over byParts finds an earlier cell of this style with the same parts, and
    // that cell's index is reused.
    for (const auto &[known, index] : byParts)
        if (known == parts)
            return index;
    std::vector<TableParts::TCellPlace> &places = FResult.Places;
    // Indexes must fit in quint16; past that point, new combinations share place 0.
    if (places.size() >= 0xFFFF)
        return 0; // far more places than styles can tell apart
    places.push_back({style, parts});
    byParts.emplace_back(parts, quint16(places.size() - 1));
    return byParts.back().second;
}

// Rows and cells may sit inside content controls or custom XML.
template<typename F>
void TDocxStoryWalker::forEachWrapped(const pugi::xml_node &parent, const char *local, F &&f)
{
    // Wrappers are searched recursively at any depth, and their rows or cells are reported in
    // document order.
    for (const pugi::xml_node &child : parent.children()) {
        if (W.is(child, local))
            f(child);
        else if (W.is(child, "sdt"))
            forEachWrapped(W.child(child, "sdtContent"), local, f);
        else if (W.is(child, "customXml"))
            forEachWrapped(child, local, f);
    }
}

void TDocxStoryWalker::inlines(const pugi::xml_node &parent, const pugi::xml_node &para)
{
    // para is passed down unchanged, so runs inside hyperlinks and other wrappers still belong to
    // the enclosing paragraph.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        const char *name = W.local(child);
        if (!name)
            continue; // also mc:AlternateContent and math
        if (std::strcmp(name, "r") == 0)
            run(child, para);
        else if (std::strcmp(name, "sdt") == 0)
            inlines(W.child(child, "sdtContent"), para);
        else if (std::strcmp(name, "hyperlink") == 0 || std::strcmp(name, "smartTag") == 0
                 || std::strcmp(name, "customXml") == 0 || std::strcmp(name, "ins") == 0
                 || std::strcmp(name, "moveTo") == 0 || std::strcmp(name, "fldSimple") == 0
                 || std::strcmp(name, "dir") == 0 || std::strcmp(name, "bdo") == 0)
            inlines(child, para);
        // w:del, w:moveFrom: deleted text is not shown.
    }
}

void TDocxStoryWalker::fieldChar(const pugi::xml_node &e)
{
    const char *type = W.attr(e, "fldCharType").value();
    // The stack holds one entry per open field, which is false while its instructions are being
    // read. FInstructionDepth counts the entries that are still false. For example, the sequence
    // begin, begin, separate, end, separate, end gives depths 1, 2, 1, 1, 0, 0, so the inner
    // field's result stays hidden while the outer field is still in its instructions.
    if (std::strcmp(type, "begin") == 0) {
        FFieldInResult.push_back(false);
        ++FInstructionDepth;
    } else if (std::strcmp(type, "separate") == 0) {
        // A separate with no open field, or a second separate for the same field, changes nothing.
        if (!FFieldInResult.empty() && !FFieldInResult.back()) {
            FFieldInResult.back() = true;
            --FInstructionDepth;
        }
    } else if (std::strcmp(type, "end") == 0 && !FFieldInResult.empty()) {
        if (!FFieldInResult.back())
            --FInstructionDepth;
        FFieldInResult.pop_back();
    }
}

void TDocxStoryWalker::run(const pugi::xml_node &r, const pugi::xml_node &para)
{
    // Properties apply to the children that come after rPr; children before it get null props.
    pugi::xml_node props;
    for (pugi::xml_node child = r.first_child(); child; child = child.next_sibling()) {
        const char *name = W.local(child);
        if (!name)
            continue;
        // Text and its properties first: nearly every child is one of them.
        const bool text = name[0] == 't' && name[1] == 0;
        if (!text && std::strcmp(name, "rPr") == 0) {
            props = child;
            continue;
        }
        // Field characters are handled even inside instructions, so nested fields keep the stack
        // balanced.
        if (!text && std::strcmp(name, "fldChar") == 0) {
            fieldChar(child);
            continue;
        }
        // While any field is in its instructions, every other child of the run shows nothing.
        if (FInstructionDepth > 0)
            continue;
        if (text) {
            addText(child, para, props);
        } else if (std::strcmp(name, "tab") == 0 || std::strcmp(name, "ptab") == 0) {
            add(TDocxSegKind::Char, child, para, u"\t", props);
        } else if (std::strcmp(name, "br") == 0) {
            // A page break gives \f and a column break gives \x0e. Any other break, including one
            // without a type, gives \v, just like cr.
            const char *type = W.attr(child, "type").value();
            if (std::strcmp(type, "page") == 0)
                add(TDocxSegKind::Char, child, para, u"\f", props);
            else if (std::strcmp(type, "column") == 0)
                add(TDocxSegKind::Char, child, para, u"\x0e", props);
            else
                add(TDocxSegKind::Char, child, para, u"\v", props);
        } else if (std::strcmp(name, "cr") == 0) {
            add(TDocxSegKind::Char, child, para, u"\v", props);
        } else if (std::strcmp(name, "noBreakHyphen") == 0) {
            add(TDocxSegKind::Char, child, para, u"\x1e", props);
        } else if (std::strcmp(name, "softHyphen") == 0) {
            add(TDocxSegKind::Char, child, para, u"\x1f", props);
        } else if (std::strcmp(name, "sym") == 0) {
            bool ok = false;
            // The char attribute is hexadecimal. For example, "F020" gives the single character
            // U+F020, while 0, values of 0xFFFF or more, and unparsable values add nothing.
            const uint code = QString::fromUtf8(W.attr(child, "char").value()).toUInt(&ok, 16);
            if (ok && code > 0 && code < 0xFFFF)
                add(TDocxSegKind::Char, child, para, QString(QChar(char16_t(code))), props);
        }
        // delText, instrText, drawings, text boxes, note and comment
        // references are not part of the story.
    }
}

#include "tdocxbackend.h"

#include "docengine/tflowdocument.h"

#include "docengine/savedocument.h"
#include "tdocxstyles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

using DocxXml::endsWith;
using DocxXml::isAlternateContent;
using DocxXml::isFallback;
using DocxXml::relsPathOf;
using DocxXml::resolveTarget;

// Elements of w:rPr in the order the schema demands; Word refuses a part
// whose properties come in another order.
constexpr const char *kRunPropertyOrder[] = {
    "rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike",
    "outline", "shadow", "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden",
    "color", "spacing", "w", "kern", "position", "sz", "szCs", "highlight", "u", "effect",
    "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em", "lang", "eastAsianLayout",
    "specVanish", "oMath",
};

constexpr int kKnownRunProperties = int(std::size(kRunPropertyOrder));
static_assert(kKnownRunProperties < 64, "the properties present are kept in a 64-bit mask");

constexpr int rankOf(std::string_view local)
{
    for (int i = 0; i < kKnownRunProperties; ++i)
        if (local == kRunPropertyOrder[i])
            return i;
    return kKnownRunProperties;
}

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
    return it == ranks.end() ? kKnownRunProperties : it->second;
}

// The byte index in UTF-8 text of a UTF-16 offset, counting as
// QString::fromUtf8 does (four-byte sequences are two units).
size_t utf8IndexOf(std::string_view text, int utf16Offset)
{
    size_t i = 0;
    for (int units = 0; i < text.size() && units < utf16Offset;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        units += length == 4 ? 2 : 1;
        i = std::min(text.size(), i + length);
    }
    return i;
}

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

bool isElement(const pugi::xml_node &node)
{
    return node.type() == pugi::node_element;
}

// Calls f for each element below root in document order, without a stack
// (parts nest deeply); f returns false to skip the element's descendants.
template<typename F>
void forEachElementBelow(const pugi::xml_node &root, F &&f)
{
    pugi::xml_node n = root.first_child();
    while (n) {
        if (isElement(n) && f(n) && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling())
            n = n.parent();
        if (n == root)
            return;
        n = n.next_sibling();
    }
}

// The text boxes below root that are not fallback copies, outer boxes
// before the boxes inside them.
std::vector<pugi::xml_node> textBoxesBelow(const TWNames &w, const pugi::xml_node &root)
{
    std::vector<pugi::xml_node> boxes;
    forEachElementBelow(root, [&](const pugi::xml_node &n) {
        if (isFallback(n))
            return false;
        if (w.is(n, "txbxContent"))
            boxes.push_back(n);
        return true;
    });
    return boxes;
}

} // namespace

// Walks a story (the body, a header, a note, a text box) in document order
// and records one segment per element that shows text.
class TDocxBackend::TWalker {
public:
    explicit TWalker(const TWNames &w) : W(w) {}

    void blocks(const pugi::xml_node &container)
    {
        for (const pugi::xml_node &child : container.children())
            block(child);
    }

    const TWNames &W;
    QString Text;
    std::vector<TSegment> Segments;
    // Where text sits in tables, for table styles; the first is outside any.
    std::vector<TableParts::TCellPlace> Places{TableParts::TCellPlace{}};
    QString DefaultTableStyle;

private:
    quint16 FPlace = 0; // of the text being walked
    // By style: parts, index. Node-based, so that a table's entry stays put
    // while tables nested in its cells add styles of their own.
    std::unordered_map<QString, std::vector<std::pair<quint16, quint16>>> FPlaceIndex;
    // Open complex fields; their instructions are not text.
    std::vector<bool> FFieldInResult;
    int FInstructionDepth = 0;
    pugi::xml_node FCellEnd; // the paragraph whose mark ends the current cell

    void block(const pugi::xml_node &node)
    {
        const char *name = W.local(node);
        if (!name)
            return;
        if (std::strcmp(name, "p") == 0)
            paragraph(node);
        else if (std::strcmp(name, "tbl") == 0)
            table(node);
        else if (std::strcmp(name, "sdt") == 0)
            blocks(W.child(node, "sdtContent"));
        else if (std::strcmp(name, "customXml") == 0 || std::strcmp(name, "ins") == 0
                 || std::strcmp(name, "moveTo") == 0)
            blocks(node);
    }

    void add(TSegKind kind, const pugi::xml_node &node, const pugi::xml_node &para,
             QStringView text, const pugi::xml_node &props = {})
    {
        if (text.isEmpty())
            return;
        Segments.push_back({int(Text.size()), int(text.size()), kind, FPlace, node, para, props});
        Text += text;
    }

    // Text as it is stored, UTF-8; nearly all of it is ASCII, which goes in
    // without a temporary string.
    void addText(const pugi::xml_node &t, const pugi::xml_node &para, const pugi::xml_node &props)
    {
        const char *utf8 = t.text().get();
        const size_t n = std::strlen(utf8);
        const qsizetype start = Text.size();
        if (isAscii(utf8, n))
            Text.append(QLatin1StringView(utf8, qsizetype(n)));
        else
            Text.append(QString::fromUtf8(utf8));
        if (Text.size() > start)
            Segments.push_back({int(start), int(Text.size() - start), TSegKind::Text, FPlace, t, para, props});
    }

    void paragraph(const pugi::xml_node &p)
    {
        inlines(p, p);
        if (p == FCellEnd)
            add(TSegKind::CellEnd, p, p, u"\r\a");
        else
            add(TSegKind::ParaMark, p, p, u"\r");
    }

    static bool isBlock(const TWNames &w, const pugi::xml_node &n)
    {
        return w.is(n, "p") || w.is(n, "tbl") || w.is(n, "sdt") || w.is(n, "customXml");
    }

    // The paragraph whose mark ends the cell: its last, also when content
    // controls or custom XML wrap it.
    pugi::xml_node cellEndParagraph(pugi::xml_node container) const
    {
        for (int depth = 0; container && depth < 64; ++depth) {
            pugi::xml_node last;
            for (pugi::xml_node n = container.last_child(); n; n = n.previous_sibling())
                if (isBlock(W, n)) {
                    last = n;
                    break;
                }
            if (!last || W.is(last, "p") || W.is(last, "tbl"))
                return last && W.is(last, "p") ? last : pugi::xml_node();
            container = W.is(last, "sdt") ? W.child(last, "sdtContent") : last;
        }
        return {};
    }

    void cell(const pugi::xml_node &tc)
    {
        const pugi::xml_node outer = FCellEnd;
        FCellEnd = cellEndParagraph(tc);
        const pugi::xml_node mine = FCellEnd;
        for (const pugi::xml_node &child : tc.children())
            block(child);
        FCellEnd = outer;
        if (!mine)
            add(TSegKind::CellEnd, tc, pugi::xml_node(), u"\r\a");
    }

    void table(const pugi::xml_node &tbl)
    {
        const pugi::xml_node tblPr = W.child(tbl, "tblPr");
        QString style = QString::fromUtf8(W.val(W.child(tblPr, "tblStyle")));
        if (style.isEmpty())
            style = DefaultTableStyle;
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
                FPlace = places ? placeOf(style, look.partsOf(r, rows.size(), c, cells.size()), *places) : 0;
                cell(cells[c]);
            }
            FPlace = outer;
            add(TSegKind::RowEnd, rows[r], pugi::xml_node(), u"\r\a");
        }
    }

    // Which parts of a table its style formats apart (w:tblLook).
    struct TTableLook {
        bool HeadRow = false, TotalRow = false, HeadCol = false, TotalCol = false;
        bool HBands = true, VBands = true;

        TTableLook(const TWNames &w, const pugi::xml_node &look)
        {
            if (!look)
                return;
            if (w.attr(look, "firstRow") || w.attr(look, "firstColumn") || w.attr(look, "noHBand")) {
                const auto on = [&](const char *name) {
                    return DocxValues::parseOnOffValue(w.attr(look, name).value());
                };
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
            const bool first = HeadRow && row == 0, last = TotalRow && row + 1 == rows;
            const bool left = HeadCol && col == 0, right = TotalCol && col + 1 == cols;
            quint16 parts = 0;
            // Bands count from the first row and column that are not headings.
            if (HBands && !first)
                parts |= ((row - (HeadRow ? 1 : 0)) % 2 == 0) ? Band1Horz : Band2Horz;
            if (VBands && !left)
                parts |= ((col - (HeadCol ? 1 : 0)) % 2 == 0) ? Band1Vert : Band2Vert;
            parts |= (left ? FirstCol : 0) | (right ? LastCol : 0) | (first ? FirstRow : 0)
                | (last ? LastRow : 0);
            parts |= (first && right ? NeCell : 0) | (first && left ? NwCell : 0)
                | (last && right ? SeCell : 0) | (last && left ? SwCell : 0);
            return parts;
        }
    };

    // The index of the place in Places; byParts holds the style's places
    // known so far, a handful at most.
    quint16 placeOf(const QString &style, quint16 parts, std::vector<std::pair<quint16, quint16>> &byParts)
    {
        for (const auto &[known, index] : byParts)
            if (known == parts)
                return index;
        if (Places.size() >= 0xFFFF)
            return 0; // far more places than styles can tell apart
        Places.push_back({style, parts});
        byParts.emplace_back(parts, quint16(Places.size() - 1));
        return byParts.back().second;
    }

    // Rows and cells may sit inside content controls or custom XML.
    template<typename F>
    void forEachWrapped(const pugi::xml_node &parent, const char *local, F &&f)
    {
        for (const pugi::xml_node &child : parent.children()) {
            if (W.is(child, local))
                f(child);
            else if (W.is(child, "sdt"))
                forEachWrapped(W.child(child, "sdtContent"), local, f);
            else if (W.is(child, "customXml"))
                forEachWrapped(child, local, f);
        }
    }

    void inlines(const pugi::xml_node &parent, const pugi::xml_node &para)
    {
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

    void fieldChar(const pugi::xml_node &e)
    {
        const char *type = W.attr(e, "fldCharType").value();
        if (std::strcmp(type, "begin") == 0) {
            FFieldInResult.push_back(false);
            ++FInstructionDepth;
        } else if (std::strcmp(type, "separate") == 0) {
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

    void run(const pugi::xml_node &r, const pugi::xml_node &para)
    {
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
            if (!text && std::strcmp(name, "fldChar") == 0) {
                fieldChar(child);
                continue;
            }
            if (FInstructionDepth > 0)
                continue;
            if (text) {
                addText(child, para, props);
            } else if (std::strcmp(name, "tab") == 0 || std::strcmp(name, "ptab") == 0) {
                add(TSegKind::Char, child, para, u"\t", props);
            } else if (std::strcmp(name, "br") == 0) {
                const char *type = W.attr(child, "type").value();
                if (std::strcmp(type, "page") == 0)
                    add(TSegKind::Char, child, para, u"\f", props);
                else if (std::strcmp(type, "column") == 0)
                    add(TSegKind::Char, child, para, u"\x0e", props);
                else
                    add(TSegKind::Char, child, para, u"\v", props);
            } else if (std::strcmp(name, "cr") == 0) {
                add(TSegKind::Char, child, para, u"\v", props);
            } else if (std::strcmp(name, "noBreakHyphen") == 0) {
                add(TSegKind::Char, child, para, u"\x1e", props);
            } else if (std::strcmp(name, "softHyphen") == 0) {
                add(TSegKind::Char, child, para, u"\x1f", props);
            } else if (std::strcmp(name, "sym") == 0) {
                bool ok = false;
                const uint code = QString::fromUtf8(W.attr(child, "char").value()).toUInt(&ok, 16);
                if (ok && code > 0 && code < 0xFFFF)
                    add(TSegKind::Char, child, para, QString(QChar(char16_t(code))), props);
            }
            // delText, instrText, drawings, text boxes, note and comment
            // references are not part of the story.
        }
    }
};

TDocxBackend::TDocxBackend(TDocxPackage package, QString fileName)
    : FPackage(std::move(package)), FFileName(std::move(fileName))
{
}

TDocxBackend::~TDocxBackend() = default;

QString TDocxBackend::displayName() const
{
    return FFileName.isEmpty() ? QStringLiteral("new document") : FFileName;
}

void TDocxBackend::fail(int code, const QString &problem) const
{
    throw EWordError(code, displayName() + QStringLiteral(": ") + problem);
}

std::unique_ptr<TDocxBackend> TDocxBackend::open(const QString &path, const QString &reportedName,
                                                TStories stories)
{
    std::unique_ptr<TDocxBackend> document(
        new TDocxBackend(TDocxPackage::fromFile(path), reportedName.isEmpty() ? path : reportedName));
    document->FAllStories = stories == TStories::All;
    document->load();
    return document;
}

QString TDocxBackend::locateMainPart() const
{
    const QString usual = QStringLiteral("word/document.xml");
    const QString rootRels = QStringLiteral("_rels/.rels");
    if (FPackage.contains(rootRels)) {
        const auto rels = DocxXml::parsePart(FPackage.read(rootRels), displayName(), rootRels);
        for (const pugi::xml_node &rel : rels->document_element().children("Relationship")) {
            if (!endsWith(rel.attribute("Type").value(), "/officeDocument"))
                continue;
            const QString target = resolveTarget(
                QString(), QString::fromUtf8(rel.attribute("Target").value()));
            if (FPackage.contains(target))
                return target;
        }
    }
    if (!FPackage.contains(usual))
        fail(WordConst::ErrBadFile, QStringLiteral("not a Word document (word/document.xml is missing)"));
    return usual;
}

std::unique_ptr<pugi::xml_document> TDocxBackend::readRelatedPart(const QString &sourcePart,
                                                                  const char *typeSuffix) const
{
    const QString relsPath = relsPathOf(sourcePart);
    if (!FPackage.contains(relsPath))
        return nullptr;
    const auto rels = DocxXml::parsePart(FPackage.read(relsPath), displayName(), relsPath);
    for (const pugi::xml_node &rel : rels->document_element().children("Relationship")) {
        if (!endsWith(rel.attribute("Type").value(), typeSuffix)
            || std::strcmp(rel.attribute("TargetMode").value(), "External") == 0)
            continue;
        const QString target =
            resolveTarget(sourcePart, QString::fromUtf8(rel.attribute("Target").value()));
        if (FPackage.contains(target))
            return DocxXml::parsePart(FPackage.read(target), displayName(), target);
    }
    return nullptr;
}

void TDocxBackend::load()
{
    FDocumentPart = locateMainPart();
    FDocumentBytes = FPackage.read(FDocumentPart);
    FDocument = DocxXml::parsePartInPlace(FDocumentBytes, displayName(), FDocumentPart);
    FPartBytes = FDocumentBytes.size();
    const pugi::xml_node root = FDocument->document_element();
    FW = TWNames(root);
    if (!FW.is(root, "document") || !FW.child(root, "body"))
        fail(WordConst::ErrBadFile,
             FDocumentPart + QStringLiteral(" is not the main part of a Word document"));
    const auto styles = readRelatedPart(FDocumentPart, "/styles");
    const auto theme = readRelatedPart(FDocumentPart, "/theme");
    FStyles = std::make_shared<const TDocxStyles>(styles.get(), theme.get());
    if (FAllStories)
        loadStoryParts();
    FIndexValid = false;
}

void TDocxBackend::loadStoryParts()
{
    FStoryParts.clear();
    const QString relsPath = relsPathOf(FDocumentPart);
    if (!FPackage.contains(relsPath))
        return;
    const auto rels = DocxXml::parsePart(FPackage.read(relsPath), displayName(), relsPath);
    // Headers first, then footers, footnotes and endnotes, each in the order
    // the relationships name them.
    static const char *const kinds[] = {"/header", "/footer", "/footnotes", "/endnotes"};
    QSet<QString> seen{FDocumentPart};
    for (const char *kind : kinds) {
        for (const pugi::xml_node &rel : rels->document_element().children("Relationship")) {
            if (!endsWith(rel.attribute("Type").value(), kind)
                || std::strcmp(rel.attribute("TargetMode").value(), "External") == 0)
                continue;
            const QString target =
                resolveTarget(FDocumentPart, QString::fromUtf8(rel.attribute("Target").value()));
            if (seen.contains(target) || !FPackage.contains(target))
                continue;
            seen << target;
            TStoryPart part;
            part.Name = target;
            part.Notes = endsWith(kind, "notes");
            part.Bytes = FPackage.read(target);
            part.Document = DocxXml::parsePartInPlace(part.Bytes, displayName(), target);
            // Edits make elements with the main part's prefix; a part that
            // binds the namespace to another one is left as it is.
            if (TWNames(part.Document->document_element()).q("p") != FW.q("p"))
                continue;
            FStoryParts.push_back(std::move(part));
        }
    }
}

void TDocxBackend::indexOtherStories(TWalker &walker)
{
    FStoryStarts.clear();
    const auto story = [&](const pugi::xml_node &container) {
        const qsizetype start = walker.Text.size();
        const size_t segments = walker.Segments.size();
        walker.blocks(container);
        // A story without text holds no tag; leaving it out keeps the
        // preview free of empty paragraphs.
        const bool blank = std::all_of(walker.Text.cbegin() + start, walker.Text.cend(),
                                       [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); });
        if (blank) {
            walker.Text.truncate(start);
            walker.Segments.erase(walker.Segments.begin() + qsizetype(segments), walker.Segments.end());
            return;
        }
        FStoryStarts.push_back(int(start));
    };
    const auto boxesOf = [&](const pugi::xml_node &root) {
        for (const pugi::xml_node &box : textBoxesBelow(FW, root))
            story(box);
    };
    for (const TStoryPart &part : FStoryParts) {
        const pugi::xml_node root = part.Document->document_element();
        if (!part.Notes) {
            story(root);
        } else {
            for (const pugi::xml_node &note : root.children()) {
                if (!FW.is(note, "footnote") && !FW.is(note, "endnote"))
                    continue;
                // Separators are the notes' dividing lines, not notes.
                const QByteArray type(FW.attr(note, "type").value());
                if (type == "separator" || type.startsWith("continuation"))
                    continue;
                story(note);
            }
        }
        boxesOf(root);
    }
    boxesOf(FDocument->document_element());
}

// Records which part the story at pos lives in, before the edit there.
void TDocxBackend::markEditedPart(int pos)
{
    if (FSegments.empty())
        return;
    const pugi::xml_node root = FSegments[size_t(segmentIndexAt(std::min(pos, FTextLength - 1)))].Node.root();
    for (TStoryPart &part : FStoryParts)
        if (root == *part.Document) {
            part.Edited = true;
            return;
        }
}

std::vector<int> TDocxBackend::StoryStarts()
{
    ensureIndex();
    return FStoryStarts;
}

void TDocxBackend::ensureIndex()
{
    if (FIndexValid)
        return;
    TWalker walker(FW);
    walker.DefaultTableStyle = FStyles->defaultTableStyle();
    // Text takes about a third of its part's bytes; room for half keeps the
    // growing string from being copied over and over. Pages never written
    // cost no memory.
    walker.Text.reserve(qsizetype(FPartBytes / 2));
    walker.Segments.reserve(size_t(FPartBytes / 48)); // about one per 60 bytes
    walker.blocks(FW.child(FDocument->document_element(), "body"));
    if (FAllStories)
        indexOtherStories(walker);
    FText = std::move(walker.Text);
    FTextLength = int(FText.size());
    FSegments = std::move(walker.Segments);
    FPlaces = std::move(walker.Places);
    FLastPara = {}; // its node may be gone, and another in its place
    FLastSegment = 0;
    FIndexValid = true;
}

const QString &TDocxBackend::Text()
{
    ensureIndex();
    return FText;
}

int TDocxBackend::segmentIndexAt(int pos) const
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
    const auto it = std::upper_bound(low, high, pos, [](int p, const TSegment &s) { return p < s.Start; });
    return FLastSegment = int(it - first) - 1;
}

QString TDocxBackend::paragraphStyleOf(const pugi::xml_node &para) const
{
    if (!para)
        return {};
    return QString::fromUtf8(FW.val(FW.child(FW.child(para, "pPr"), "pStyle")));
}

namespace {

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

// More distinct formattings than any real document has: a bound on the cache.
constexpr size_t kMaxCachedProps = 50000;

} // namespace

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

TCharFormat TDocxBackend::Format(int start, int end)
{
    ensureIndex();
    const int length = int(FText.size());
    // The cache is cleared only here, before `props` points into it; adding
    // entries leaves the others where they are.
    if (FPropsCache.size() > kMaxCachedProps)
        FPropsCache.clear();
    const TRunProps defaults = length == 0 ? FStyles->effective(QString(), QString(), TRunProps())
                                           : TRunProps();
    QVarLengthArray<const TRunProps *, 8> props;
    if (length == 0) {
        props.push_back(&defaults);
    } else {
        start = std::clamp(start, 0, length - 1);
        end = std::clamp(end, start + 1, length);
        QVarLengthArray<const TSegment *, 4> marks;
        for (int i = segmentIndexAt(start); i < int(FSegments.size()) && FSegments[i].Start < end; ++i) {
            const TSegment &segment = FSegments[i];
            // Marks only count when the span holds nothing else.
            if (segment.Kind == TSegKind::Text || segment.Kind == TSegKind::Char)
                props.push_back(&segmentProps(segment));
            else
                marks.push_back(&segment);
        }
        if (props.empty())
            for (const TSegment *mark : marks)
                props.push_back(&segmentProps(*mark));
    }

    const TRunProps &first = *props.front();
    TCharFormat format;
    format.Name = *first.Font;
    format.Size = *first.HalfPoints / 2.0;
    // Mixed colours give the first character's: a tag keeps a real colour.
    format.Color = first.Color.value_or(WordConst::wdColorAutomatic);
    const auto value = [&](auto member, auto convert) {
        const int v = convert(first.*member);
        for (const TRunProps *p : props)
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
    for (const TRunProps *p : props) {
        format.NameMixed = format.NameMixed || *p->Font != format.Name;
        format.SizeMixed = format.SizeMixed || *p->HalfPoints != *first.HalfPoints;
    }
    return format;
}

void TDocxBackend::Apply(std::vector<TEdit> edits)
{
    ensureIndex();
    const int length = int(FText.size());
    // Sorted by reference: moving the edits themselves costs more.
    std::vector<const TEdit *> order(edits.size());
    std::transform(edits.begin(), edits.end(), order.begin(), [](const TEdit &e) { return &e; });
    std::sort(order.begin(), order.end(), [](const TEdit *a, const TEdit *b) {
        return a->Start != b->Start ? a->Start > b->Start : a->End > b->End;
    });
    // Check the whole batch first, so that a bad edit changes nothing.
    for (size_t i = 0; i < order.size(); ++i) {
        const TEdit &e = *order[i];
        if (e.Start < 0 || e.End < e.Start || e.End > length)
            fail(WordConst::ErrOutOfRange,
                 QStringLiteral("edit [%1, %2) lies outside the text (length %3)")
                     .arg(e.Start).arg(e.End).arg(length));
        // An insertion where another edit starts would have to find its
        // place in text that edit has already replaced.
        const bool insertsAtNext = i > 0 && e.Start == e.End && e.End == order[i - 1]->Start;
        if (i > 0 && (e.End > order[i - 1]->Start || insertsAtNext))
            fail(WordConst::ErrOutOfRange, QStringLiteral("edits [%1, %2) and [%3, %4) overlap")
                                               .arg(e.Start).arg(e.End)
                                               .arg(order[i - 1]->Start).arg(order[i - 1]->End));
        // Stories live in different parts or elements: one edit cannot join them.
        const auto next = std::upper_bound(FStoryStarts.cbegin(), FStoryStarts.cend(), e.Start);
        if (FAllStories && next != FStoryStarts.cend() && *next < e.End)
            fail(WordConst::ErrOutOfRange,
                 QStringLiteral("edit [%1, %2) runs from one story into the next (at %3)")
                     .arg(e.Start).arg(e.End).arg(*next));
    }
    if (edits.empty())
        return;
    // From here on the edits find their places by the segments alone; the
    // text, stale once they are made, gives its memory to their new runs.
    FIndexValid = false;
    FText = QString();
    FEdited = true;
    // From the highest position down: an edit only changes the tree at and
    // after its start, and splits keep the lower part in the original
    // element, so the index stays right for every edit still to come.
    if (!FStoryParts.empty())
        for (const TEdit *e : order)
            markEditedPart(e->Start);
    int appliedFrom = length + 1;
    for (const TEdit *e : order) {
        applyEdit(*e, appliedFrom);
        appliedFrom = e->Start;
    }
}

TDocxBackend::TSplit TDocxBackend::splitRunAt(int pos)
{
    if (pos >= FTextLength)
        return {};
    const TSegment &segment = FSegments[size_t(segmentIndexAt(pos))];
    if (segment.Kind != TSegKind::Text && segment.Kind != TSegKind::Char)
        return {};
    pugi::xml_node node = segment.Node;
    pugi::xml_node run = node.parent();
    const int offset = pos - segment.Start;
    if (segment.Kind == TSegKind::Text && offset > 0) {
        const std::string_view text = node.text().get();
        const size_t cut = utf8IndexOf(text, offset);
        const std::string head(text.substr(0, cut)), tail(text.substr(cut));
        node.text().set(head.c_str());
        pugi::xml_attribute space = node.attribute("xml:space");
        if (!space)
            space = node.append_attribute("xml:space");
        space.set_value("preserve");
        node = run.insert_child_after(FW.q("t").c_str(), node);
        node.append_attribute("xml:space").set_value("preserve");
        node.text().set(tail.c_str());
    }
    bool contentBefore = false;
    for (pugi::xml_node n = node.previous_sibling(); n && !contentBefore; n = n.previous_sibling())
        contentBefore = isElement(n) && !FW.is(n, "rPr");
    if (!contentBefore)
        return {run, node};

    pugi::xml_node tail = run.parent().insert_child_after(run.name(), run);
    for (const pugi::xml_attribute &a : run.attributes())
        tail.append_attribute(a.name()).set_value(a.value());
    if (const pugi::xml_node rPr = FW.child(run, "rPr"))
        tail.append_copy(rPr);
    for (pugi::xml_node n = node, next; n; n = next) {
        next = n.next_sibling();
        tail.append_move(n);
    }
    return {tail, node};
}

pugi::xml_node TDocxBackend::newTextElement(pugi::xml_node run, pugi::xml_node after,
                                            const QString &text)
{
    pugi::xml_node t = after ? run.insert_child_after(FW.q("t").c_str(), after)
                             : run.append_child(FW.q("t").c_str());
    t.append_attribute("xml:space").set_value("preserve");
    t.text().set(text.toUtf8().constData());
    return t;
}

bool TDocxBackend::isRunEmpty(const pugi::xml_node &run) const
{
    for (const pugi::xml_node &n : run.children())
        if (isElement(n) && !FW.is(n, "rPr"))
            return false;
    return true;
}

pugi::xml_node TDocxBackend::createRunAt(int pos)
{
    if (FSegments.empty())
        return {};
    const TSegment &segment = FSegments[size_t(segmentIndexAt(std::min(pos, FTextLength - 1)))];
    if (segment.Kind == TSegKind::Text || segment.Kind == TSegKind::Char) {
        const TSplit split = splitRunAt(pos);
        pugi::xml_node run = split.Run.parent().insert_child_before(FW.q("r").c_str(), split.Run);
        if (const pugi::xml_node rPr = FW.child(split.Run, "rPr"))
            run.append_copy(rPr);
        return run;
    }
    if (!segment.Para)
        return {}; // a row end or an empty cell's mark: no paragraph to hold text
    pugi::xml_node para = segment.Para;
    pugi::xml_node run = para.append_child(FW.q("r").c_str());
    if (const pugi::xml_node markProps = FW.child(FW.child(segment.Para, "pPr"), "rPr")) {
        pugi::xml_node rPr = run.append_copy(markProps);
        // Revision marks of the paragraph mark do not belong to the run.
        for (const char *local : {"ins", "del", "moveFrom", "moveTo", "rPrChange"})
            rPr.remove_child(FW.q(local).c_str());
    }
    return run;
}

namespace {

// Finds and adds elements of one w:rPr in schema order, after one pass
// over its children.
class TRunPropsEditor {
public:
    TRunPropsEditor(const TWNames &w, pugi::xml_node rPr) : W(w), FRPr(rPr)
    {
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
        FPresent &= ~(quint64(1) << Rank);
    }

    void setVal(pugi::xml_node e, const char *value) { setAttr(e, W.q("val"), value); }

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

void setAttr(pugi::xml_node e, const std::string &name, const char *value)
{
    TRunPropsEditor::setAttr(e, name, value);
}

} // namespace

void TDocxBackend::applyFormat(pugi::xml_node run, const TFormatChange &change)
{
    if (change.isEmpty())
        return;
    pugi::xml_node rPr = FW.child(run, "rPr");
    if (!rPr)
        rPr = run.prepend_child(FW.q("rPr").c_str());
    TRunPropsEditor props(FW, rPr);
    if (change.Name) {
        pugi::xml_node fonts = props.ensure<rankOf("rFonts")>();
        for (const char *theme : {"asciiTheme", "hAnsiTheme", "eastAsiaTheme", "cstheme"})
            fonts.remove_attribute(FW.q(theme).c_str());
        const QByteArray name = change.Name->toUtf8();
        for (const char *slot : {"ascii", "hAnsi", "eastAsia", "cs"})
            setAttr(fonts, FW.q(slot), name.constData());
    }
    if (change.Size) {
        const QByteArray halfPoints = QByteArray::number(qMax(1, qRound(*change.Size * 2)));
        props.setVal(props.ensure<rankOf("sz")>(), halfPoints.constData());
        props.setVal(props.ensure<rankOf("szCs")>(), halfPoints.constData());
    }
    if (change.Bold)
        props.setToggle<rankOf("b")>(*change.Bold);
    if (change.Italic)
        props.setToggle<rankOf("i")>(*change.Italic);
    if (change.StrikeThrough)
        props.setToggle<rankOf("strike")>(*change.StrikeThrough);
    if (change.Underline) {
        const char *kind = *change.Underline == WordConst::wdUnderlineNone
            ? "none" : DocxValues::underlineName(*change.Underline);
        props.setVal(props.ensure<rankOf("u")>(), kind);
    }
    if (change.Color) {
        pugi::xml_node color = props.ensure<rankOf("color")>();
        // A theme colour would win over the value written here.
        for (const char *theme : {"themeColor", "themeTint", "themeShade"})
            color.remove_attribute(FW.q(theme).c_str());
        const quint32 c = *change.Color;
        char value[8] = "auto";
        if (c < WordConst::wdColorAutomatic) {
            // RRGGBB from 0x00BBGGRR; snprintf would cost more than the rest of the edit.
            constexpr char digits[] = "0123456789ABCDEF";
            const quint32 rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
            for (int i = 0; i < 6; ++i)
                value[i] = digits[(rgb >> (20 - 4 * i)) & 0xF];
            value[6] = 0;
        }
        props.setVal(color, value);
    }
    if (change.HighlightColorIndex) {
        const int index = *change.HighlightColorIndex;
        if (index >= 1 && index <= 16) {
            props.setVal(props.ensure<rankOf("highlight")>(), DocxValues::highlightName(index));
        } else {
            props.remove<rankOf("highlight")>();
            if (FStyles->stylesHighlight()) {
                pugi::xml_node para = run.parent();
                while (para && !FW.is(para, "p"))
                    para = para.parent();
                const QString characterStyle = QString::fromUtf8(FW.val(FW.child(rPr, "rStyle")));
                // Only a style's highlight needs an explicit "none" over it.
                if (FStyles->styleBase(paragraphStyleOf(para), characterStyle).Highlight.value_or(0) != 0)
                    props.setVal(props.ensure<rankOf("highlight")>(), "none");
            }
        }
    }
}

void TDocxBackend::applyEdit(const TEdit &edit, int appliedFrom)
{
    if (edit.Format.isEmpty() && !edit.Text)
        return;
    const int s = edit.Start, e = edit.End;
    QVarLengthArray<pugi::xml_node, 4> runs, contents, marks;
    if (s < e) {
        // First, so the element holding s keeps its offsets. Where the edit
        // applied before this one starts right at e, it has already put a
        // run boundary there, and the index no longer describes what
        // follows: the elements it names at e may be gone.
        if (e < appliedFrom)
            splitRunAt(e);
        const TSplit first = splitRunAt(s);
        for (int i = segmentIndexAt(s); i < int(FSegments.size()) && FSegments[i].Start < e; ++i) {
            const TSegment &segment = FSegments[size_t(i)];
            if (segment.Kind == TSegKind::ParaMark)
                marks.push_back(segment.Node);
            if (segment.Kind != TSegKind::Text && segment.Kind != TSegKind::Char)
                continue;
            const pugi::xml_node node = segment.Start <= s && first.Node ? first.Node : segment.Node;
            contents.push_back(node);
            if (runs.empty() || runs.back() != node.parent())
                runs.push_back(node.parent());
        }
    }
    for (const pugi::xml_node &run : runs) {
        releaseContentControls(run);
        applyFormat(run, edit.Format);
    }
    if (!edit.Text)
        return;

    pugi::xml_node target = runs.empty() ? createRunAt(s) : runs.front();
    if (!target)
        return;
    if (runs.empty()) {
        releaseContentControls(target);
        applyFormat(target, edit.Format);
    }
    // The new text goes where the span's first character was.
    pugi::xml_node anchor = contents.empty()
        ? target.append_child(FW.q("t").c_str())
        : target.insert_child_before(FW.q("t").c_str(), contents.front());
    for (pugi::xml_node &node : contents)
        node.parent().remove_child(node);
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        mergeWithNextParagraph(*it);
    for (pugi::xml_node &run : runs)
        if (run != target && isRunEmpty(run))
            run.parent().remove_child(run);
    writeText(anchor, *edit.Text);
}

void TDocxBackend::releaseContentControls(const pugi::xml_node &node)
{
    for (pugi::xml_node n = node.parent(); n && !FW.is(n, "body"); n = n.parent()) {
        if (!FW.is(n, "sdtContent"))
            continue;
        pugi::xml_node sdtPr = FW.child(n.parent(), "sdtPr");
        for (pugi::xml_node p = sdtPr.first_child(), next; p; p = next) {
            next = p.next_sibling();
            // A binding (w:dataBinding, w15:dataBinding) makes readers show
            // the bound property instead of the content; placeholder text
            // would show the value greyed out and select it whole.
            if (isElement(p) && (endsWith(p.name(), "dataBinding") || FW.is(p, "showingPlcHdr")))
                sdtPr.remove_child(p);
        }
    }
}

void TDocxBackend::mergeWithNextParagraph(pugi::xml_node para)
{
    pugi::xml_node next = para.next_sibling();
    while (next && !(isElement(next) && (FW.is(next, "p") || FW.is(next, "tbl")
                                         || FW.is(next, "sdt") || FW.is(next, "sectPr"))))
        next = next.next_sibling();
    if (!next || !FW.is(next, "p"))
        return; // the word processor does not merge a paragraph into a table either
    for (pugi::xml_node n = next.first_child(), following; n; n = following) {
        following = n.next_sibling();
        if (!FW.is(n, "pPr"))
            para.append_move(n);
    }
    // The merged paragraph ends with the second mark: its section break stays.
    const pugi::xml_node sectPr = FW.child(FW.child(next, "pPr"), "sectPr");
    if (sectPr) {
        pugi::xml_node pPr = FW.child(para, "pPr");
        if (!pPr)
            pPr = para.prepend_child(FW.q("pPr").c_str());
        pPr.remove_child(FW.q("sectPr").c_str());
        pPr.append_copy(sectPr);
    }
    next.parent().remove_child(next);
}

void TDocxBackend::writeText(pugi::xml_node anchor, const QString &text)
{
    // anchor is an empty w:t marking the insertion point.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar ch) {
        const char16_t c = ch.unicode();
        return c >= 0x20 && c != 0xFFFE && c != 0xFFFF;
    });
    if (plain && !text.isEmpty()) { // nearly every value: the anchor takes it
        anchor.append_attribute("xml:space").set_value("preserve");
        anchor.text().set(text.toUtf8().constData());
        return;
    }
    // New elements go after the cursor, which starts at the anchor.
    std::vector<pugi::xml_node> anchors{anchor};
    pugi::xml_node cursor = anchor;
    QString pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        cursor = newTextElement(cursor.parent(), cursor, pending);
        pending.clear();
    };
    const auto element = [&](const char *local) {
        flush();
        cursor = cursor.parent().insert_child_after(FW.q(local).c_str(), cursor);
        return cursor;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\t': element("tab"); break;
        case u'\v': element("br"); break;
        case u'\f': setAttr(element("br"), FW.q("type"), "page"); break;
        case 0x1E: element("noBreakHyphen"); break;
        case 0x1F: element("softHyphen"); break;
        case u'\r':
        case u'\n': {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            flush();
            pugi::xml_node next = splitParagraphAfter(cursor);
            if (!next) { // not inside a paragraph: a line break is the best left
                element("br");
                break;
            }
            pugi::xml_node rPr = FW.child(next, "rPr");
            cursor = rPr ? next.insert_child_after(FW.q("t").c_str(), rPr)
                         : next.prepend_child(FW.q("t").c_str());
            anchors.push_back(cursor);
            break;
        }
        default:
            // XML 1.0 cannot hold other control characters or these two.
            if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF)
                pending += QChar(c);
        }
    }
    flush();
    for (pugi::xml_node &a : anchors) {
        pugi::xml_node owner = a.parent();
        owner.remove_child(a);
        if (isRunEmpty(owner))
            owner.parent().remove_child(owner);
    }
}

pugi::xml_node TDocxBackend::splitParagraphAfter(const pugi::xml_node &node)
{
    std::vector<pugi::xml_node> chain; // node, its run, containers..., the child of w:p
    pugi::xml_node para = node;
    while (para && !FW.is(para, "p")) {
        chain.push_back(para);
        para = para.parent();
    }
    if (!para || chain.size() < 2)
        return {};
    pugi::xml_node next = para.parent().insert_child_after(para.name(), para);
    if (const pugi::xml_node pPr = FW.child(para, "pPr")) {
        next.append_copy(pPr);
        // The original mark, and with it a section break, ends the new paragraph.
        FW.child(para, "pPr").remove_child(FW.q("sectPr").c_str());
    }
    // Rebuild the chain of containers (run, hyperlink, content control...)
    // in the new paragraph, then move everything after the cut into it.
    std::vector<pugi::xml_node> copies(chain.size());
    pugi::xml_node parent = next;
    for (size_t i = chain.size() - 1; i >= 1; --i) {
        const pugi::xml_node original = chain[i];
        pugi::xml_node copy = parent.append_child(original.name());
        for (const pugi::xml_attribute &a : original.attributes())
            copy.append_attribute(a.name()).set_value(a.value());
        // A revision (w:ins, w:moveTo) split in two needs a second id.
        if (pugi::xml_attribute id = copy.attribute(FW.q("id").c_str()))
            id.set_value(++FLastNewId);
        for (const pugi::xml_node &child : original.children())
            if (isElement(child) && endsWith(child.name(), "Pr")) {
                pugi::xml_node properties = copy.append_copy(child);
                properties.remove_child(FW.q("id").c_str()); // ids must stay unique
            }
        copies[i] = copy;
        parent = copy;
    }
    for (size_t i = 1; i < chain.size(); ++i)
        for (pugi::xml_node n = chain[i - 1].next_sibling(), following; n; n = following) {
            following = n.next_sibling();
            copies[i].append_move(n);
        }
    for (pugi::xml_node n = chain.back().next_sibling(), following; n; n = following) {
        following = n.next_sibling();
        next.append_move(n);
    }
    return copies[1];
}

std::unique_ptr<IDocumentBackend> TDocxBackend::Clone() const
{
    std::unique_ptr<TDocxBackend> copy(new TDocxBackend(FPackage, FFileName));
    copy->FDocumentPart = FDocumentPart;
    // Its own styles: their cache fills as formats are read, and a copy may
    // be used on another thread.
    copy->FStyles = std::make_shared<const TDocxStyles>(*FStyles);
    copy->FDocument = std::make_unique<pugi::xml_document>();
    copy->FDocument->reset(*FDocument);
    copy->FW = FW;
    copy->FPartBytes = FPartBytes;
    copy->FAllStories = FAllStories;
    copy->FEdited = FEdited;
    for (const TStoryPart &part : FStoryParts) {
        TStoryPart own;
        own.Name = part.Name;
        own.Notes = part.Notes;
        own.Edited = part.Edited;
        own.Document = std::make_unique<pugi::xml_document>();
        own.Document->reset(*part.Document);
        copy->FStoryParts.push_back(std::move(own));
    }
    return copy;
}

void TDocxBackend::syncTextBoxFallbacks()
{
    const auto boxesIn = [this](const pugi::xml_node &node) {
        std::vector<pugi::xml_node> boxes;
        forEachElementBelow(node, [&](const pugi::xml_node &n) {
            if (FW.is(n, "txbxContent"))
                boxes.push_back(n);
            return true;
        });
        return boxes;
    };
    // A fallback gets the filled copy of its choice's text box when each
    // holds exactly one; anything more tangled keeps its fallback as it was.
    const auto sync = [&](const pugi::xml_node &root) {
        forEachElementBelow(root, [&](const pugi::xml_node &n) {
            if (!isAlternateContent(n))
                return true;
            std::vector<pugi::xml_node> chosen, fallback;
            for (const pugi::xml_node &branch : n.children()) {
                if (isFallback(branch))
                    fallback = boxesIn(branch);
                else if (chosen.empty() && endsWith(branch.name(), "Choice"))
                    chosen = boxesIn(branch);
            }
            if (chosen.size() == 1 && fallback.size() == 1) {
                pugi::xml_node target = fallback.front();
                while (target.first_child())
                    target.remove_child(target.first_child());
                for (const pugi::xml_node &child : chosen.front().children())
                    target.append_copy(child);
            }
            return false;
        });
    };
    sync(FDocument->document_element());
    for (const TStoryPart &part : FStoryParts)
        sync(part.Document->document_element());
}

QByteArray TDocxBackend::packageBytes()
{
    // An index left stale by edits is rebuilt when next asked for; until then
    // its memory is better given to the package being written.
    if (!FIndexValid) {
        FText = QString();
        FSegments = {};
        FPlaces = {};
        FPropsCache = {};
        FLastPara = {};
        FLastSegment = 0;
    }
    if (!FAllStories || !FEdited)
        return FPackage.withEntry(FDocumentPart, DocxXml::serialise(*FDocument, FPartBytes));
    syncTextBoxFallbacks();
    QByteArray bytes = FPackage.withEntry(FDocumentPart, DocxXml::serialise(*FDocument, FPartBytes));
    for (const TStoryPart &part : FStoryParts)
        if (part.Edited)
            bytes = TDocxPackage::fromBytes(bytes, displayName())
                        .withEntry(part.Name, DocxXml::serialise(*part.Document));
    return bytes;
}

void TDocxBackend::SaveAs(const QString &path, TSaveFormat format)
{
    if (format == TSaveFormat::Rtf)
        throw EWordError(WordConst::ErrUnsupported,
                         path + QStringLiteral(": saving a .docx document as RTF is not supported"));
    WriteDocumentBytes(path, packageBytes());
}

std::unique_ptr<TDocxBackend> TDocxBackend::create()
{
    static const char kContentTypes[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
        R"(</Types>)";
    static const char kPackageRels[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(</Relationships>)";
    static const char kDocumentRels[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(</Relationships>)";
    static const char kDocument[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p/>)"
        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"
        R"(</w:body></w:document>)";
    static const char kStyles[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:eastAsia="Calibri" w:cs="Calibri"/>)"
        R"(<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-US"/></w:rPr></w:rPrDefault>)"
        R"(<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
        R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>)"
        R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>)"
        R"(</w:styles>)";
    const QByteArray bytes = TDocxPackage::build({
        {QStringLiteral("[Content_Types].xml"), QByteArray(kContentTypes)},
        {QStringLiteral("_rels/.rels"), QByteArray(kPackageRels)},
        {QStringLiteral("word/document.xml"), QByteArray(kDocument)},
        {QStringLiteral("word/_rels/document.xml.rels"), QByteArray(kDocumentRels)},
        {QStringLiteral("word/styles.xml"), QByteArray(kStyles)},
    });
    std::unique_ptr<TDocxBackend> document(
        new TDocxBackend(TDocxPackage::fromBytes(bytes, QStringLiteral("new document")), QString()));
    document->load();
    return document;
}

// ---- flow ----------------------------------------------------------------------

namespace {

TCharFormat charFormatOf(const TRunProps &props)
{
    TCharFormat format;
    format.Name = props.Font.value_or(QString());
    format.Size = props.HalfPoints.value_or(20) / 2.0;
    format.Bold = props.Bold.value_or(false) ? 1 : 0;
    format.Italic = props.Italic.value_or(false) ? 1 : 0;
    format.StrikeThrough = props.Strike.value_or(false) ? 1 : 0;
    format.Underline = props.Underline.value_or(0);
    format.Color = props.Color.value_or(WordConst::wdColorAutomatic);
    format.HighlightColorIndex = props.Highlight.value_or(0);
    return format;
}

// Twentieths of a point, as WordprocessingML measures indents and spacing.
double twips(const pugi::xml_attribute &attribute)
{
    return attribute ? attribute.as_double() / 20.0 : 0.0;
}

} // namespace

void TDocxBackend::readParagraphProps(const pugi::xml_node &para, TFlowParagraph &paragraph) const
{
    const pugi::xml_node pPr = FW.child(para, "pPr");
    const QByteArray jc(FW.val(FW.child(pPr, "jc")));
    if (jc == "center")
        paragraph.Alignment = TFlowAlignment::Center;
    else if (jc == "right" || jc == "end")
        paragraph.Alignment = TFlowAlignment::Right;
    else if (jc == "both" || jc == "distribute")
        paragraph.Alignment = TFlowAlignment::Justify;
    const pugi::xml_node ind = FW.child(pPr, "ind");
    paragraph.LeftIndentPt = twips(FW.attr(ind, "left") ? FW.attr(ind, "left") : FW.attr(ind, "start"));
    paragraph.RightIndentPt = twips(FW.attr(ind, "right") ? FW.attr(ind, "right") : FW.attr(ind, "end"));
    paragraph.FirstLineIndentPt = FW.attr(ind, "hanging") ? -twips(FW.attr(ind, "hanging"))
                                                          : twips(FW.attr(ind, "firstLine"));
    const pugi::xml_node spacing = FW.child(pPr, "spacing");
    paragraph.SpaceBeforePt = twips(FW.attr(spacing, "before"));
    paragraph.SpaceAfterPt = twips(FW.attr(spacing, "after"));
    const pugi::xml_node pageBreak = FW.child(pPr, "pageBreakBefore");
    paragraph.PageBreakBefore = pageBreak && QByteArray(FW.val(pageBreak)) != "0"
        && QByteArray(FW.val(pageBreak)) != "false";
}

TFlowDocument TDocxBackend::ExportFlow()
{
    ensureIndex();
    return exportFlow(int(FText.size()));
}

TFlowDocument TDocxBackend::ExportMainFlow()
{
    ensureIndex();
    return exportFlow(FStoryStarts.empty() ? int(FText.size()) : FStoryStarts.front());
}

// The flow of the segments that start before textEnd.
TFlowDocument TDocxBackend::exportFlow(int textEnd)
{
    TFlowDocument flow;

    // The tables a paragraph stands in, outermost first, with their row and cell.
    struct TLevel {
        pugi::xml_node Table, Row, Cell;
        TFlowTable *FlowTable = nullptr;
    };
    std::vector<TLevel> open;
    auto enclosing = [this](const pugi::xml_node &para) {
        std::vector<TLevel> levels;
        pugi::xml_node cell, row;
        for (pugi::xml_node n = para.parent(); n; n = n.parent()) {
            // A text box's paragraphs follow the main text, outside its tables.
            if (FAllStories && FW.is(n, "txbxContent"))
                break;
            if (FW.is(n, "tc"))
                cell = n;
            else if (FW.is(n, "tr"))
                row = n;
            else if (FW.is(n, "tbl")) {
                levels.insert(levels.begin(), TLevel{n, row, cell, nullptr});
                cell = row = pugi::xml_node();
            }
        }
        return levels;
    };
    auto container = [&flow, &open]() -> std::vector<TFlowParagraph> & {
        if (open.empty())
            return flow.Blocks;
        TFlowTable *table = open.back().FlowTable;
        return table->Rows.back().Cells.back().Blocks;
    };
    auto place = [&](TFlowParagraph &&paragraph, const pugi::xml_node &para) {
        const std::vector<TLevel> levels = enclosing(para);
        size_t same = 0;
        while (same < open.size() && same < levels.size() && open[same].Table == levels[same].Table
               && open[same].Row == levels[same].Row && open[same].Cell == levels[same].Cell)
            ++same;
        // Leave the tables, rows and cells this paragraph is not in.
        while (open.size() > same) {
            if (open.size() <= levels.size() && open.back().Table == levels[open.size() - 1].Table)
                break;
            open.pop_back();
        }
        for (size_t d = open.size() > same ? same : open.size(); d < levels.size(); ++d) {
            if (d < open.size()) {
                // The same table: a new row, or a new cell of the same row.
                TFlowTable *table = open[d].FlowTable;
                open.resize(d + 1);
                if (open[d].Row != levels[d].Row)
                    table->Rows.emplace_back();
                if (table->Rows.empty())
                    table->Rows.emplace_back();
                table->Rows.back().Cells.emplace_back();
                open[d].Row = levels[d].Row;
                open[d].Cell = levels[d].Cell;
                continue;
            }
            TFlowParagraph holder;
            holder.Table = std::make_shared<TFlowTable>();
            TFlowTable *table = holder.Table.get();
            table->Rows.emplace_back();
            table->Rows.back().Cells.emplace_back();
            container().push_back(std::move(holder));
            open.push_back(TLevel{levels[d].Table, levels[d].Row, levels[d].Cell, table});
        }
        container().push_back(std::move(paragraph));
    };

    TFlowParagraph paragraph;
    for (const TSegment &segment : FSegments) {
        if (segment.Start >= textEnd)
            break;
        if (segment.Kind == TSegKind::RowEnd)
            continue;
        if (segment.Kind == TSegKind::ParaMark || segment.Kind == TSegKind::CellEnd) {
            readParagraphProps(segment.Para, paragraph);
            place(std::move(paragraph), segment.Para);
            paragraph = TFlowParagraph();
            continue;
        }
        QString text = FText.mid(segment.Start, segment.Length);
        if (text == QStringLiteral("\f")) {
            paragraph.PageBreakBefore = true;
            continue;
        }
        text.remove(QChar(0x0C));
        if (text.isEmpty())
            continue;
        const TCharFormat format = charFormatOf(segmentProps(segment));
        if (paragraph.Runs.empty() || !SameLook(paragraph.Runs.back().Format, format))
            paragraph.Runs.push_back(TFlowRun{QString(), format});
        paragraph.Runs.back().Text += text;
    }
    if (!paragraph.Runs.empty())
        flow.Blocks.push_back(std::move(paragraph));
    return flow;
}

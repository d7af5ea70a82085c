/*
 * Parses, checks and writes back the XML parts of a .docx package, and resolves the names that
 * relationships point to. Both parse entry points share one routine that refuses malformed XML,
 * DOCTYPEs, parts without a root and trees deeper than kMaxXmlDepth, throwing EWordError with the
 * file and part named. It also rewrites any declared encoding to UTF-8, to match serialise, which
 * always writes UTF-8. TWNames's constructor reads the root's namespace declarations to learn the
 * prefix that WordprocessingML uses there.
 */
#include "core/docengine/docx/docxxml.h"

#include "core/docengine/idocumentbackend.h"

#include <QDir>

#include <cstring>
#include <utility>

namespace {

// Real documents nest a few dozen levels (tables in tables reach perhaps a
// hundred); the limit keeps recursive walks over the tree off the stack's end.
constexpr int kMaxXmlDepth = 1000;

[[noreturn]] void fail(const QString &fileName, const QString &partName, const QString &problem)
{
    throw EWordError(WordConst::ErrBadFile, fileName + QStringLiteral(": ") + partName + QLatin1Char(' ') + problem);
}

// Returning false from for_each stops the traversal, so TooDeep holds the verdict for the first
// node at depth kMaxXmlDepth or more.
bool nestsTooDeep(pugi::xml_node root)
{
    // pugixml's own walk: a loop inside the library with one call per node.
    struct TDepthWalker final : pugi::xml_tree_walker {
        bool TooDeep = false;
        bool for_each(pugi::xml_node &) override
        {
            TooDeep = depth() >= kMaxXmlDepth;
            return !TooDeep;
        }
    } walker;
    root.traverse(walker);
    return walker.TooDeep;
}

// Collects everything pugixml writes into one QByteArray, whose capacity serialise reserves
// beforehand.
struct ByteWriter final : pugi::xml_writer {
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

std::unique_ptr<pugi::xml_document> parse(const QByteArray &data, char *inPlace, const QString &fileName,
                                          const QString &partName)
{
    auto document = std::make_unique<pugi::xml_document>();
    // Whitespace-only text is kept: <w:t xml:space="preserve"> </w:t> is a
    // real space. The DOCTYPE is parsed only to be refused.
    const unsigned options =
        pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration | pugi::parse_doctype;
    // In place, pugixml parses inside the caller's buffer and the tree points into it; otherwise
    // it copies data first.
    const pugi::xml_parse_result result = inPlace
        ? document->load_buffer_inplace(inPlace, size_t(data.size()), options)
        : document->load_buffer(data.constData(), size_t(data.size()), options);
    if (!result)
        fail(fileName, partName,
             QStringLiteral("is not well-formed XML (%1 at byte %2)")
                 .arg(QString::fromUtf8(result.description()))
                 .arg(result.offset));
    // parse_doctype keeps the DOCTYPE as a node so that this loop can find it among the top-level
    // nodes and refuse the part.
    for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype)
            fail(fileName, partName, QStringLiteral("declares a DOCTYPE or entities, which documents never need"));
    // The tree is always written back as UTF-8, whatever the part used.
    for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_declaration && node.attribute("encoding"))
            node.attribute("encoding").set_value("UTF-8");
    // A part holding only a declaration or comments parses without error, so the root is checked
    // here.
    if (!document->document_element())
        fail(fileName, partName, QStringLiteral("has no root element"));
    if (nestsTooDeep(document->document_element()))
        fail(fileName, partName, QStringLiteral("nests elements too deeply"));
    return document;
}

} // namespace

std::unique_ptr<pugi::xml_document> DocxXml::parsePart(const QByteArray &data, const QString &fileName,
                                                       const QString &partName)
{
    return parse(data, nullptr, fileName, partName);
}

std::unique_ptr<pugi::xml_document> DocxXml::parsePartInPlace(QByteArray &data, const QString &fileName,
                                                              const QString &partName)
{
    return parse(data, data.data(), fileName, partName);
}

bool DocxXml::endsWith(const char *text, const char *suffix)
{
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    // The n >= m test comes first so the pointer arithmetic stays inside text: text "ab" with
    // suffix "/abc" returns false before text + n - m could point before text.
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

namespace {

// The folder with its trailing slash, e.g. "word/" for "word/document.xml"; empty for a part at
// the package root.
QString partFolder(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

} // namespace

QString DocxXml::relsPathOf(const QString &part)
{
    // A part at the root has no slash, so lastIndexOf gives -1 and mid(0) keeps the whole name:
    // "document.xml" gives "_rels/document.xml.rels".
    return partFolder(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(QLatin1Char('/')) + 1)
        + QStringLiteral(".rels");
}

QString DocxXml::resolveTarget(const QString &sourcePart, const QString &target)
{
    // A leading slash means relative to the package root. Example: source "word/document.xml" with
    // target "../customXml/item1.xml" gives "word/../customXml/item1.xml", which cleanPath reduces
    // to "customXml/item1.xml".
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : partFolder(sourcePart) + target;
    path = QDir::cleanPath(path);
    // cleanPath keeps leading ".." it cannot cancel; dropping them pins the name at the root, so
    // "../../x.xml" from "word/document.xml" becomes "../x.xml" and then "x.xml".
    while (path.startsWith(QStringLiteral("../")))
        path = path.mid(3);
    return path;
}

bool DocxXml::isFallback(const pugi::xml_node &node)
{
    // Matched by local name under any prefix, or with none, since the compatibility elements may
    // be bound to any prefix.
    return endsWith(node.name(), ":Fallback") || std::strcmp(node.name(), "Fallback") == 0;
}

bool DocxXml::isAlternateContent(const pugi::xml_node &node)
{
    return endsWith(node.name(), ":AlternateContent") || std::strcmp(node.name(), "AlternateContent") == 0;
}

QByteArray DocxXml::serialise(const pugi::xml_document &document, qsizetype expectedSize)
{
    ByteWriter writer;
    // Growing by doubling would hold up to twice the part at the end.
    writer.out.reserve(expectedSize + expectedSize / 8);
    // The parsed declaration (standalone="yes") is written back as it was.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.out);
}

// Starts from "w:" so that a root declaring neither namespace keeps the usual prefix.
TWNames::TWNames(const pugi::xml_node &root)
{
    FPrefix = "w:";
    // The first attribute whose value is the transitional or the strict namespace decides: xmlns=
    // makes the prefix empty, xmlns:p= makes it "p:", and other attributes carrying that value are
    // skipped.
    for (const pugi::xml_attribute &a : root.attributes()) {
        const char *name = a.name();
        if (std::strcmp(a.value(), DocxXml::kWordNamespace) != 0
            && std::strcmp(a.value(), DocxXml::kWordStrictNamespace) != 0)
            continue;
        if (std::strcmp(name, "xmlns") == 0) {
            FPrefix.clear();
        } else if (std::strncmp(name, "xmlns:", 6) == 0) {
            FPrefix = std::string(name + 6) + ":";
        } else {
            continue;
        }
        break;
    }
    // Derives the w:val name and clears both caches for the prefix just chosen.
    init();
}

#include "tdocxxml.h"

#include "idocumentbackend.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Real documents nest a few dozen levels (tables in tables reach perhaps a
// hundred); the limit keeps recursive walks over the tree off the stack's end.
constexpr int kMaxXmlDepth = 1000;

[[noreturn]] void fail(const QString &fileName, const QString &partName, const QString &problem)
{
    throw EWordError(WordConst::ErrBadFile,
                     fileName + QStringLiteral(": ") + partName + QLatin1Char(' ') + problem);
}

bool nestsTooDeep(const pugi::xml_node &root)
{
    std::vector<std::pair<pugi::xml_node, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxXmlDepth)
            return true;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                stack.emplace_back(child, depth + 1);
    }
    return false;
}

// The first '>' or quote at or after p, or end: what ends a stretch of a
// start tag the depth check skips. Sixteen bytes at a time where SSE2 is there.
const char *tagStop(const char *p, const char *end)
{
#ifdef __SSE2__
    const __m128i gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, gt),
                                          _mm_or_si128(_mm_cmpeq_epi8(block, dq), _mm_cmpeq_epi8(block, sq)));
        if (const int mask = _mm_movemask_epi8(hits))
            return p + std::countr_zero(unsigned(mask));
    }
#endif
    while (p < end && *p != '>' && *p != '"' && *p != '\'')
        ++p;
    return p;
}

// The same check on the bytes of a part the parser has accepted as UTF-8:
// one pass with memchr instead of visiting every node of the tree.
bool bytesNestTooDeep(const char *p, const char *end)
{
    const auto skipPast = [&](const char *from, std::string_view terminator) {
        const auto it = std::search(from, end, terminator.begin(), terminator.end());
        return it == end ? end : it + terminator.size();
    };
    int depth = 0;
    while (p < end && (p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p))))) {
        if (++p >= end)
            break;
        const std::string_view rest(p, size_t(end - p));
        if (*p == '/') {
            --depth;
            const void *close = std::memchr(p, '>', size_t(end - p));
            p = close ? static_cast<const char *>(close) + 1 : end;
        } else if (*p == '?') {
            p = skipPast(p, "?>");
        } else if (rest.starts_with("!--")) {
            p = skipPast(p, "-->");
        } else if (rest.starts_with("![CDATA[")) {
            p = skipPast(p, "]]>");
        } else if (*p == '!') {
            p = skipPast(p, ">");
        } else {
            // A start tag; attribute values may hold '>' and "/>".
            while (p < end && *p != '>') {
                if (*p == '"' || *p == '\'') {
                    const void *close = std::memchr(p + 1, *p, size_t(end - p - 1));
                    p = close ? static_cast<const char *>(close) + 1 : end;
                    continue;
                }
                p = tagStop(p, end);
            }
            if (p >= end)
                break;
            if (p[-1] != '/' && ++depth > kMaxXmlDepth)
                return true;
            ++p;
        }
    }
    return false;
}

struct ByteWriter final : pugi::xml_writer {
    QByteArray out;
    void write(const void *data, size_t size) override
    {
        out.append(static_cast<const char *>(data), qsizetype(size));
    }
};

} // namespace

namespace {

// UTF-16 and UTF-32 parts start with a byte-order mark or a NUL; anything
// else keeps markup in single ASCII bytes, which the depth check reads.
bool asciiCompatible(const QByteArray &data)
{
    if (data.size() < 2)
        return true;
    const auto a = static_cast<unsigned char>(data[0]), b = static_cast<unsigned char>(data[1]);
    return a != 0 && b != 0 && !(a == 0xFE && b == 0xFF) && !(a == 0xFF && b == 0xFE);
}

std::unique_ptr<pugi::xml_document> parse(const QByteArray &data, char *inPlace,
                                          const QString &fileName, const QString &partName)
{
    // Checked before parsing: parsing in place rewrites the bytes.
    const bool ascii = asciiCompatible(data);
    if (ascii && bytesNestTooDeep(data.constData(), data.constData() + data.size()))
        fail(fileName, partName, QStringLiteral("nests elements too deeply"));
    auto document = std::make_unique<pugi::xml_document>();
    // Whitespace-only text is kept: <w:t xml:space="preserve"> </w:t> is a
    // real space. The DOCTYPE is parsed only to be refused.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration
        | pugi::parse_doctype;
    const pugi::xml_parse_result result = inPlace
        ? document->load_buffer_inplace(inPlace, size_t(data.size()), options)
        : document->load_buffer(data.constData(), size_t(data.size()), options);
    if (!result)
        fail(fileName, partName,
             QStringLiteral("is not well-formed XML (%1 at byte %2)")
                 .arg(QString::fromUtf8(result.description()))
                 .arg(result.offset));
    for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype)
            fail(fileName, partName,
                 QStringLiteral("declares a DOCTYPE or entities, which documents never need"));
    // The tree is always written back as UTF-8, whatever the part used.
    for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_declaration && node.attribute("encoding"))
            node.attribute("encoding").set_value("UTF-8");
    if (!document->document_element())
        fail(fileName, partName, QStringLiteral("has no root element"));
    if (!ascii && nestsTooDeep(document->document_element()))
        fail(fileName, partName, QStringLiteral("nests elements too deeply"));
    return document;
}

} // namespace

std::unique_ptr<pugi::xml_document> DocxXml::parsePart(const QByteArray &data,
                                                       const QString &fileName,
                                                       const QString &partName)
{
    return parse(data, nullptr, fileName, partName);
}

std::unique_ptr<pugi::xml_document> DocxXml::parsePartInPlace(QByteArray &data,
                                                              const QString &fileName,
                                                              const QString &partName)
{
    return parse(data, data.data(), fileName, partName);
}

QByteArray DocxXml::serialise(const pugi::xml_document &document)
{
    ByteWriter writer;
    // The parsed declaration (standalone="yes") is written back as it was.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.out);
}

TWNames::TWNames(const pugi::xml_node &root)
{
    FPrefix = "w:";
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
    init();
}

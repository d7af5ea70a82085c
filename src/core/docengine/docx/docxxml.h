#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// XML helpers shared by the parts of the .docx back end.
namespace DocxXml {

inline constexpr const char *kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char *kWordStrictNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// Parses one part of the package. Throws EWordError naming the file and the
// part when the XML is malformed, declares a DOCTYPE or entities, or nests
// deeper than any real document does.
std::unique_ptr<pugi::xml_document> parsePart(const QByteArray &data, const QString &fileName, const QString &partName);

// The same, parsing in the bytes themselves instead of a copy: the document
// refers to them, so data must outlive it unchanged.
std::unique_ptr<pugi::xml_document> parsePartInPlace(QByteArray &data, const QString &fileName,
                                                     const QString &partName);

// Whether text ends with suffix (relationship types, qualified names).
bool endsWith(const char *text, const char *suffix);

// The relationships part of a part: "word/_rels/document.xml.rels" for
// "word/document.xml".
QString relsPathOf(const QString &part);

// A relationship's target, relative to its source part, as a name inside the
// package; it never climbs above the package's root.
QString resolveTarget(const QString &sourcePart, const QString &target);

// Markup compatibility repeats content such as a text box in a fallback for
// older readers (VML); only the first choice is read, or every tag would
// count twice.
bool isFallback(const pugi::xml_node &node);
bool isAlternateContent(const pugi::xml_node &node);

// The serialised document, UTF-8, without added indentation.
// expectedSize (the part's size when read) is reserved up front.
QByteArray serialise(const pugi::xml_document &document, qsizetype expectedSize = 0);

} // namespace DocxXml

// Element and attribute names of WordprocessingML under the prefix a part
// binds to its namespace ("w" nearly always, but any prefix is legal).
class TWNames {
public:
    TWNames() : FPrefix("w:") { init(); }
    // Copies start with empty caches: the fast slots point into the
    // source's own table.
    TWNames(const TWNames &other) : FPrefix(other.FPrefix) { init(); }
    TWNames &operator=(const TWNames &other)
    {
        if (this != &other) {
            FPrefix = other.FPrefix;
            init();
        }
        return *this;
    }
    // Takes the prefix from the namespace declarations of the root element.
    explicit TWNames(const pugi::xml_node &root);

    // The local name when the node is a WordprocessingML element, else null.
    const char *local(const pugi::xml_node &node) const
    {
        const char *name = node.name();
        if (std::strncmp(name, FPrefix.data(), FPrefix.size()) != 0)
            return nullptr;
        return name + FPrefix.size();
    }
    bool is(const pugi::xml_node &node, const char *localName) const
    {
        const char *l = local(node);
        return l && std::strcmp(l, localName) == 0;
    }
    // The qualified name; cached, as edits ask for the same few names
    // thousands of times.
    const std::string &q(const char *localName) const
    {
        // Callers pass literals: their address finds the name without
        // hashing; the comparison keeps any other pointer correct.
        TFast &fast = FFast[(reinterpret_cast<quintptr>(localName) >> 2) % kFastSlots];
        if (fast.Key == localName && std::strcmp(fast.Name->c_str() + FPrefix.size(), localName) == 0)
            return *fast.Name;
        auto it = FNames.find(std::string_view(localName));
        if (it == FNames.end())
            it = FNames.emplace(localName, FPrefix + localName).first;
        fast = {localName, &it->second};
        return it->second;
    }
    pugi::xml_node child(const pugi::xml_node &node, const char *localName) const
    {
        return node.child(q(localName).c_str());
    }
    pugi::xml_attribute attr(const pugi::xml_node &node, const char *localName) const
    {
        return node.attribute(q(localName).c_str());
    }
    // The w:val attribute's text; empty when absent.
    const char *val(const pugi::xml_node &node) const { return node.attribute(FVal.c_str()).value(); }
    bool hasVal(const pugi::xml_node &node) const { return bool(node.attribute(FVal.c_str())); }

private:
    struct THash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::string FPrefix; // with the colon, or empty for the default namespace
    std::string FVal;
    struct TFast {
        const char *Key = nullptr;
        const std::string *Name = nullptr;
    };
    static constexpr size_t kFastSlots = 64;
    mutable std::unordered_map<std::string, std::string, THash, std::equal_to<>> FNames;
    mutable TFast FFast[kFastSlots]; // points into FNames, whose nodes never move

    void init()
    {
        FVal = FPrefix + "val";
        FNames.clear();
        std::fill(std::begin(FFast), std::end(FFast), TFast());
    }
};

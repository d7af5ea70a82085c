#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <string>

// XML helpers shared by the parts of the .docx back end.
namespace DocxXml {

inline constexpr const char *kWordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char *kWordStrictNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// Parses one part of the package. Throws EWordError naming the file and the
// part when the XML is malformed, declares a DOCTYPE or entities, or nests
// deeper than any real document does.
std::unique_ptr<pugi::xml_document> parsePart(const QByteArray &data, const QString &fileName,
                                              const QString &partName);

// The serialised document, UTF-8, without added indentation.
QByteArray serialise(const pugi::xml_document &document);

} // namespace DocxXml

// Element and attribute names of WordprocessingML under the prefix a part
// binds to its namespace ("w" nearly always, but any prefix is legal).
class TWNames {
public:
    TWNames() : FPrefix("w:") { init(); }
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
    std::string q(const char *localName) const { return FPrefix + localName; }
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
    std::string FPrefix; // with the colon, or empty for the default namespace
    std::string FVal;

    void init() { FVal = FPrefix + "val"; }
};

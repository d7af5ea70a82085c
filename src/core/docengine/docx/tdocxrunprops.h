#pragma once

#include <pugixml.hpp>

#include <string>

// Run properties written in the order the schema demands, for the edits of
// the .docx back end.
namespace DocxRunProps {

// Sets the attribute of e, adding it when e has none by that name.
void setAttr(pugi::xml_node e, const std::string &name, const char *value);

} // namespace DocxRunProps

#pragma once

#include "core/docengine/idocumentbackend.h"

#include <pugixml.hpp>

#include <string>

class TDocxStyles;
class TWNames;

// Run properties written in the order the schema demands, for the edits of
// the .docx back end.
namespace DocxRunProps {

// Sets the attribute of e, adding it when e has none by that name.
void setAttr(pugi::xml_node e, const std::string &name, const char *value);

// Writes change into the run's w:rPr, creating it when missing, so that the
// run shows it whatever its styles say.
void applyFormat(const TWNames &w, const TDocxStyles &styles, pugi::xml_node run, const TFormatChange &change);

} // namespace DocxRunProps

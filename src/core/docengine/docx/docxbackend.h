#pragma once

#include "core/docengine/idocumentbackend.h"

#include <memory>

// The .docx back end, as the rest of the program reaches it.

// Opens a .docx package. Throws EWordError naming the file when it cannot
// be read or is not a usable .docx package. reportedName, when given, is the
// name the document goes by (in messages and FileName()): the original of a
// converted copy. With TStories::All the headers, footers, footnotes and
// endnotes the main part names, and the text boxes, follow the main text in
// Text().
std::unique_ptr<IDocumentBackend> OpenDocxBackend(const QString &path, const QString &reportedName = {},
                                                  TStories stories = TStories::Main);

// A new empty .docx document held in memory only.
std::unique_ptr<IDocumentBackend> NewDocxBackend();

#pragma once

#include "core/tags/documentbuild.h"

#include <QList>

#include <memory>
#include <utility>
#include <vector>

class IDocumentBackend;
class QObject;
class QTextDocument;

// The preview of the document as a build will write it: the rows' values put
// into a copy of the template in memory by the build's own replacements, then
// shown through the flow export the template's preview uses.
class TFilledPreview {
public:
    // The template as it was scanned; it is copied for every fill, never changed.
    explicit TFilledPreview(std::unique_ptr<IDocumentBackend> templateDocument);
    ~TFilledPreview();

    // A new document, child of parent, holding the template filled with the
    // rows' values (every occurrence when merged). Throws what the engine throws.
    QTextDocument *Fill(const QList<TBuildRow> &rows, bool merged, QObject *parent);
    // Where the value of the row at index (of the rows last filled) lies in
    // the document last made: its first place, as [start, end) positions;
    // std::nullopt when it has none.
    std::optional<std::pair<int, int>> ValueSpan(int index) const;

private:
    std::unique_ptr<IDocumentBackend> FTemplate;
    std::vector<std::pair<int, int>> FSpans; // by row index; start -1 when none
};

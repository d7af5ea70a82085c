#include "ui/workpage/tfilledpreview.h"

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tflowdocument.h"
#include "ui/workpage/previewimporter.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// Each value is put in between marks of its own, found again in the shown
// document and taken out: the engine's replacements need no second path to
// tell where a value went. The marks are private-use characters: one from
// plane 15 carrying the row's index before the value, U+E000 after it.
constexpr char32_t kFirstRowMark = 0xF0000;
constexpr int kMarkedRows = 0xFFFE; // plane 15's private-use characters
constexpr char16_t kEndMark = 0xE000;

bool isRowMark(char32_t c)
{
    return c >= kFirstRowMark && c < kFirstRowMark + kMarkedRows;
}

} // namespace

TFilledPreview::TFilledPreview(std::unique_ptr<IDocumentBackend> templateDocument)
    : FTemplate(std::move(templateDocument))
{
}

TFilledPreview::~TFilledPreview() = default;

QTextDocument *TFilledPreview::Fill(const QList<TBuildRow> &rows, bool merged, QObject *parent)
{
    QList<TBuildRow> marked = rows;
    for (int i = 0; i < marked.size() && i < kMarkedRows; ++i) {
        const char32_t mark = kFirstRowMark + char32_t(i);
        marked[i].Value = QString::fromUcs4(&mark, 1) + marked[i].Value + QChar(kEndMark);
    }
    const std::unique_ptr<IDocumentBackend> filled = FillDocument(FTemplate->Clone(), marked, merged);

    auto *document = new QTextDocument(parent);
    document->setUndoRedoEnabled(false);
    ImportFlowDocument(filled->ExportFlow(), *document);

    // The marks, in order: their positions, then each taken out from the end
    // so that the positions before it stay as they are.
    FSpans.assign(size_t(rows.size()), {-1, -1});
    const QString raw = document->toRawText();
    std::vector<std::pair<int, int>> marks; // position, length
    std::vector<int> open;                  // rows whose end mark is still to come
    int removed = 0;
    for (qsizetype p = 0; p < raw.size(); ++p) {
        const QChar c = raw[p];
        if (c.isHighSurrogate() && p + 1 < raw.size() && isRowMark(QChar::surrogateToUcs4(c, raw[p + 1]))) {
            const int row = int(QChar::surrogateToUcs4(c, raw[p + 1]) - kFirstRowMark);
            open.push_back(row);
            marks.emplace_back(int(p), 2);
            if (size_t(row) < FSpans.size() && FSpans[size_t(row)].first < 0)
                FSpans[size_t(row)].first = int(p) - removed;
            removed += 2;
            ++p;
        } else if (c.unicode() == kEndMark && !open.empty()) {
            const int row = open.back();
            open.pop_back();
            marks.emplace_back(int(p), 1);
            if (size_t(row) < FSpans.size() && FSpans[size_t(row)].second < 0)
                FSpans[size_t(row)].second = int(p) - removed;
            removed += 1;
        }
    }
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    return document;
}

std::optional<std::pair<int, int>> TFilledPreview::ValueSpan(int index) const
{
    if (index < 0 || size_t(index) >= FSpans.size() || FSpans[size_t(index)].first < 0
        || FSpans[size_t(index)].second < FSpans[size_t(index)].first)
        return std::nullopt;
    return FSpans[size_t(index)];
}

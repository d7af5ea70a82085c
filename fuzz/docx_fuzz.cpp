// libFuzzer target for the .docx main part: the input is word/document.xml.
// Whatever reads must survive formatting queries, the flow export, a build's
// edits (every tag replaced at once, as a build replaces them, adjacent tags
// included) and a save, whose package must open again.

#include "core/docengine/docx/docxbackend.h"
#include "core/docengine/docx/tdocxpackage.h"
#include "core/docengine/tflowdocument.h"
#include "core/tags/twordreport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void bug(const char *what, const EWordError &e)
{
    std::fprintf(stderr, "%s: %s\n", what, e.what());
    std::abort();
}

QByteArray packageOf(const QByteArray &documentXml)
{
    return TDocxPackage::build({
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-"
         "officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {QStringLiteral("word/document.xml"), documentXml},
    });
}

// Every tag the scan would pair, less those that overlap an earlier one,
// replaced by a value with formatting; values alternate between plain text,
// nothing and text with paragraph and line breaks.
std::vector<TEdit> buildEdits(IDocumentBackend &doc)
{
    static const QString values[] = {QStringLiteral("value"), QString(), QStringLiteral("a\r\nb\vc\td")};
    std::vector<TEdit> edits;
    int n = 0;
    const QString text = doc.Text();
    for (const auto &[start, end] : StorySpans(doc)) {
        const QString story = text.mid(start, end - start);
        qsizetype lastEnd = -1;
        for (const auto &pair : PairBrackets(story, QStringLiteral("{{"), QStringLiteral("}}")).Pairs) {
            if (pair.Start < lastEnd)
                continue;
            lastEnd = pair.End;
            TEdit edit{start + int(pair.Start), start + int(pair.End), {}, values[n % 3]};
            edit.Format.Bold = n % 2 == 0;
            edit.Format.Name = QStringLiteral("Fuzz Font");
            edit.Format.HighlightColorIndex = n % 17;
            edits.push_back(edit);
            ++n;
        }
    }
    return edits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.docx"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(packageOf(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    }
    for (const TStories stories : {TStories::Main, TStories::All}) {
        std::unique_ptr<IDocumentBackend> doc;
        try {
            doc = OpenDocxBackend(path, {}, stories);
        } catch (const EWordError &) {
            return 0; // refused with a message: what hostile input should get
        }
        const int length = int(doc->Text().size());
        doc->Format(0, length);
        doc->Format(length / 3, length / 2);
        doc->ExportFlow();
        try {
            doc->Apply(buildEdits(*doc));
            doc->Format(0, int(doc->Text().size()));
            const QString out = dir.filePath(QStringLiteral("out.docx"));
            doc->SaveAs(out, TSaveFormat::Native);
            OpenDocxBackend(out, {}, stories)->Text();
        } catch (const EWordError &e) {
            bug("a build of what was read failed", e);
        }
    }
    return 0;
}

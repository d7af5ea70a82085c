// libFuzzer target for the RTF reader: any input must either read or fail
// with EWordError; what was read must survive formatting queries, an edit,
// and ExportFlow + WriteRtf, whose output must read again.

#include "core/docengine/rtf/rtfwriter.h"
#include "core/docengine/rtf/trtfbackend.h"
#include "core/docengine/tflowdocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void bug(const char *what, const EWordError &e)
{
    std::fprintf(stderr, "%s: %s\n", what, e.what());
    std::abort();
}

void exercise(TRtfBackend &doc, const uint8_t *data, size_t size)
{
    const int length = int(doc.Text().size());
    // Spans chosen from the input so the fuzzer can steer them.
    const int a = size > 0 ? int(data[0]) * length / 256 : 0;
    const int b = size > 1 ? qMin(length, a + int(data[1] % 16)) : length;
    doc.Format(0, length);
    doc.Format(a, b);

    const TFlowDocument flow = doc.ExportFlow();
    try {
        TRtfBackend::fromBytes(WriteRtf(flow), QStringLiteral("written.rtf"));
    } catch (const EWordError &e) {
        bug("WriteRtf wrote RTF that does not read", e);
    }

    TFormatChange change;
    change.Name = QStringLiteral("Fuzz Font");
    change.Size = 9.5;
    change.Bold = true;
    change.Color = 0x102030;
    change.HighlightColorIndex = 7;
    const bool replace = size > 2 && data[2] % 2;
    std::vector<TEdit> edits{TEdit{a, b, change, std::nullopt}};
    if (replace)
        edits.back().Text = QString::fromUtf8("v{a}\\\r\nb\t\xC5\xBE");
    if (b < length)
        edits.push_back(TEdit{length - 1, length, change, QStringLiteral("end")});
    try {
        doc.Apply(edits);
    } catch (const EWordError &e) {
        bug("Apply made RTF that does not read", e);
    }
    doc.Format(0, int(doc.Text().size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<TRtfBackend> doc;
    try {
        doc = TRtfBackend::fromBytes(bytes, QStringLiteral("fuzz.rtf"));
    } catch (const EWordError &) {
        return 0; // refused with a message: what hostile input should get
    }
    exercise(*doc, data, size);
    return 0;
}

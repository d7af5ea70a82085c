#include "core/docengine/savedocument.h"

#include "core/docengine/rtf/trtfwriter.h"
#include "core/docengine/tflowdocument.h"

#include "core/platform/tatomicfile.h"

void SaveDocumentAs(IDocumentBackend &backend, const QString &path, TSaveFormat format)
{
    if (format != TSaveFormat::Rtf || backend.NativeExtension() == QLatin1String("rtf")) {
        backend.SaveAs(path, format);
        return;
    }
    const QByteArray rtf = WriteRtf(backend.ExportMainFlow());
    WriteDocumentBytes(path, rtf);
}

void WriteDocumentBytes(const QString &path, const QByteArray &bytes)
{
    try {
        WriteFileAtomically(path, bytes);
    } catch (const EWriteError &e) {
        throw EWordError(WordConst::ErrWriteFailed, e.message());
    }
}

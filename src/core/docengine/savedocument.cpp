#include "docengine/savedocument.h"

#include "docengine/tflowdocument.h"
#include "docengine/trtfwriter.h"

#include <QSaveFile>

void SaveDocumentAs(IDocumentBackend &backend, const QString &path, TSaveFormat format)
{
    if (format != TSaveFormat::Rtf || backend.NativeExtension() == QLatin1String("rtf")) {
        backend.SaveAs(path, format);
        return;
    }
    const QByteArray rtf = WriteRtf(backend.ExportMainFlow());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.commit())
        throw EWordError(WordConst::ErrWriteFailed, QStringLiteral("%1: %2").arg(path, file.errorString()));
}

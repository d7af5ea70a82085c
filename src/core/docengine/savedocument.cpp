#include "core/docengine/savedocument.h"

#include "core/docengine/rtf/rtfwriter.h"
#include "core/docengine/tflowdocument.h"

#include "core/platform/interruptcleanup.h"
#include "core/platform/tatomicfile.h"

#include <QDir>
#include <QFile>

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

QString SaveDocumentUnderFreeName(IDocumentBackend &backend, const QString &folder, const QString &base)
{
    const QString extension = backend.NativeExtension();
    const QString first = QDir(folder).filePath(base + QLatin1Char('.') + extension);
    // The back end replaces whatever is at the path it is given, so it writes
    // to a private name, and only the move that never replaces gives the
    // document its name.
    const QString temporary = TemporaryPathIn(folder);
    const TInterruptCleanupPath cleanup(temporary);
    try {
        backend.SaveAs(temporary, TSaveFormat::Native);
        return MoveToFreeName(temporary, folder, base, extension);
    } catch (const EWriteError &e) {
        QFile::remove(temporary);
        throw EWordError(WordConst::ErrWriteFailed, e.message());
    } catch (const EWordError &e) {
        QFile::remove(temporary);
        // The user never sees the private name: the failure is the document's.
        QString message = e.message();
        throw EWordError(e.code(), message.replace(temporary, first));
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

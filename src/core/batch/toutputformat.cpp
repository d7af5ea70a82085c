/*
 * Maps format names to TOutputFormat and back, tells which formats go through LibreOffice, and
 * converts a built document. ConvertBuiltDocument hands the converter a callback that copies the
 * converted file onto the target, and rewrites the converter's errors so that they name the target
 * rather than the temporary source.
 */
#include "core/batch/toutputformat.h"

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tlibreofficeconverter.h"

#include "core/platform/tatomicfile.h"
#include <QFile>
#include <QFileInfo>

std::optional<TOutputFormat> OutputFormatFromName(const QString &name)
{
    // Lower-cased first, so "PDF" and "pdf" match; Native has no name here and gives std::nullopt.
    const QString lower = name.toLower();
    if (lower == QLatin1String("docx"))
        return TOutputFormat::Docx;
    if (lower == QLatin1String("rtf"))
        return TOutputFormat::Rtf;
    if (lower == QLatin1String("pdf"))
        return TOutputFormat::Pdf;
    if (lower == QLatin1String("odt"))
        return TOutputFormat::Odt;
    return std::nullopt;
}

QString OutputFormatName(TOutputFormat format)
{
    switch (format) {
    case TOutputFormat::Native: return {};
    case TOutputFormat::Docx: return QStringLiteral("docx");
    case TOutputFormat::Rtf: return QStringLiteral("rtf");
    case TOutputFormat::Pdf: return QStringLiteral("pdf");
    case TOutputFormat::Odt: return QStringLiteral("odt");
    }
    return {};
}

bool NeedsLibreOffice(TOutputFormat format)
{
    return format == TOutputFormat::Pdf || format == TOutputFormat::Odt;
}

bool NeedsConversion(TOutputFormat format, const QString &builtExtension)
{
    // Example: an RTF template builds "rtf", so Docx output needs conversion; a .docx template
    // with Docx output does not.
    return NeedsLibreOffice(format)
        || (format == TOutputFormat::Docx && builtExtension.compare(QLatin1String("docx"), Qt::CaseInsensitive) != 0);
}

bool LibreOfficeAvailable()
{
    return !TLibreOfficeConverter::FindSoffice().isEmpty();
}

QString BuiltExtensionFor(const QString &templateFileName)
{
    // Every suffix but rtf, .doc included, builds into docx.
    return QFileInfo(templateFileName).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("rtf")
        : QStringLiteral("docx");
}

void ConvertBuiltDocument(const QString &source, const QString &target, TOutputFormat format)
{
    const QString name = OutputFormatName(format);
    // Checked before any conversion so that the message names the target.
    if (!LibreOfficeAvailable())
        throw EWordError(WordConst::ErrUnsupported,
                         target + QStringLiteral(": ") + TLibreOfficeConverter::MissingForOutput(name));
    // Given to the converter with the converted file; a failed copy becomes ErrWriteFailed
    // carrying the write error's message.
    const auto copyInto = [&target](const QString &converted) {
        try {
            CopyFileAtomically(converted, target);
        } catch (const EWriteError &e) {
            throw EWordError(WordConst::ErrWriteFailed, e.message());
        }
    };
    try {
        TLibreOfficeConverter::Convert(source, name, copyInto);
    } catch (const EWordError &e) {
        // A failed copy onto target already names target and is passed on unchanged; other errors
        // are reworded.
        if (e.code() == WordConst::ErrWriteFailed && e.message().startsWith(target))
            throw;
        // The converter names its source, a temporary file the user never saw.
        QString reason = e.message();
        // Drops every "source: " prefix from the message.
        reason.replace(source + QStringLiteral(": "), QString());
        throw EWordError(e.code(), QStringLiteral("%1: the conversion failed: %2").arg(target, reason));
    }
}

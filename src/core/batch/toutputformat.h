#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The formats a built document can be written in. PDF and ODT are converted
// from the built document by LibreOffice.
enum class TOutputFormat { Native, Docx, Rtf, Pdf, Odt };

// "docx", "rtf", "pdf" or "odt" in any case; std::nullopt for others.
std::optional<TOutputFormat> OutputFormatFromName(const QString &name);
// The extension without the dot; "" for Native.
QString OutputFormatName(TOutputFormat format);
bool NeedsLibreOffice(TOutputFormat format);
// Whether a document built as builtExtension ("docx", "rtf") reaches format
// only through LibreOffice: PDF and ODT always, .docx from an RTF template.
bool NeedsConversion(TOutputFormat format, const QString &builtExtension);
bool LibreOfficeAvailable();
// The extension (without the dot) of the document a template builds into
// before any conversion: "rtf" for an .rtf template, "docx" for the others.
QString BuiltExtensionFor(const QString &templateFileName);

// Converts the built document at source into a PDF, ODT or .docx at target through
// LibreOffice, replacing target only once the conversion has succeeded (a
// temporary file renamed into place). Throws EWordError naming target.
void ConvertBuiltDocument(const QString &source, const QString &target, TOutputFormat format);

#include "idocumentbackend.h"

#include "tdocxbackend.h"
#include "tflowdocument.h"
#include "tlibreofficeconverter.h"
#include "trtfbackend.h"

#include <QFile>
#include <QFileInfo>

namespace {

enum class TKind { Zip, Rtf, Ole, Unknown };

TKind kindOf(const QByteArray &head)
{
    // Local file header, or the end record of an archive with no entries.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return TKind::Zip;
    if (head.startsWith("{\\rtf"))
        return TKind::Rtf;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return TKind::Ole;
    return TKind::Unknown;
}

// A Word 97-2003 file is a compound file holding a stream named
// "WordDocument"; other compound files (spreadsheets, or junk behind the
// signature) would be imported by LibreOffice as something else entirely.
bool hasWordDocumentStream(const QString &path)
{
    // Larger compound files are not templates anyone fills.
    constexpr qint64 MaxCompoundFileSize = 256 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxCompoundFileSize)
        return false;
    static const QByteArray name = QByteArray("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24);
    return file.readAll().contains(name);
}

} // namespace

std::unique_ptr<IDocumentBackend> OpenDocumentBackend(const QString &path, TStories stories)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw EWordError(WordConst::ErrFileNotFound, path + QStringLiteral(": the file does not exist"));
    if (info.isDir())
        throw EWordError(WordConst::ErrBadFile, path + QStringLiteral(": is a folder, not a document"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EWordError(WordConst::ErrFileNotFound, path + QStringLiteral(": cannot be read (")
                                                         + file.errorString() + QLatin1Char(')'));
    const QByteArray head = file.read(8);
    file.close();
    if (head.isEmpty())
        throw EWordError(WordConst::ErrBadFile, path + QStringLiteral(": the file is empty"));

    // The contents decide; the extension only helps to word the message.
    const QString extension = info.suffix().toLower();
    switch (kindOf(head)) {
    case TKind::Zip:
        return TDocxBackend::open(path, {}, stories);
    case TKind::Rtf:
        return TRtfBackend::open(path, stories);
    case TKind::Ole: {
        if (!hasWordDocumentStream(path))
            throw EWordError(WordConst::ErrBadFile,
                             path + QStringLiteral(": not a Word document (a compound file without a "
                                                   "WordDocument stream)"));
        // Word 97-2003: LibreOffice turns it into a .docx package, which is
        // read into memory before its private folder goes away.
        std::unique_ptr<IDocumentBackend> document;
        TLibreOfficeConverter::Convert(path, QStringLiteral("docx"), [&](const QString &converted) {
            document = TDocxBackend::open(converted, path, stories);
        });
        return document;
    }
    case TKind::Unknown:
        break;
    }
    if (extension == QStringLiteral("docx") || extension == QStringLiteral("docm")
        || extension == QStringLiteral("dotx"))
        throw EWordError(WordConst::ErrBadFile,
                         path + QStringLiteral(": not a .docx package (the file is not a zip archive)"));
    throw EWordError(WordConst::ErrBadFile,
                     path + QStringLiteral(": not a Word document or RTF file"));
}

TFlowDocument IDocumentBackend::ExportMainFlow()
{
    return ExportFlow();
}

std::unique_ptr<IDocumentBackend> NewDocumentBackend()
{
    return TDocxBackend::create();
}

#include "core/docengine/idocumentbackend.h"

#include "core/docengine/docx/docxbackend.h"
#include "core/docengine/rtf/trtfbackend.h"
#include "core/docengine/tflowdocument.h"
#include "core/docengine/tlibreofficeconverter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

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

enum class TCompound { Word, EncryptedWord, EncryptedPackage, Other };

// Reads the 32-bit little-endian number at offset, or 0 past the end.
quint32 le32(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || offset + 4 > bytes.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + offset);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The directory entry (128 bytes, aligned so within its sector) named name,
// or -1. A compound file's directory lives in ordinary sectors, so a search
// of the whole file finds it without following the sector chains.
qsizetype directoryEntry(const QByteArray &bytes, const QByteArray &utf16Name)
{
    for (qsizetype at = bytes.indexOf(utf16Name); at >= 0; at = bytes.indexOf(utf16Name, at + 1)) {
        const bool aligned = at >= 512 && at % 128 == 0;
        // The name's length in bytes with its terminating zero, then the
        // entry's type (2: a stream).
        const quint32 lengthAndType = le32(bytes, at + 0x40);
        if (aligned && at + 128 <= bytes.size() && (lengthAndType & 0xFFFF) == quint32(utf16Name.size() + 2)
            && ((lengthAndType >> 16) & 0xFF) == 2)
            return at;
    }
    return -1;
}

// What a compound file holds: a Word 97-2003 document (a "WordDocument"
// stream), one that is encrypted (its file information block says so), a
// password-protected .docx (Office wraps it in an "EncryptedPackage"
// stream), or something else (a spreadsheet, or junk behind the signature,
// which LibreOffice would import as something else entirely).
TCompound compoundKind(const QString &path)
{
    // Larger compound files are not templates anyone fills.
    constexpr qint64 MaxCompoundFileSize = 256 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxCompoundFileSize)
        return TCompound::Other;
    const QByteArray bytes = file.readAll();
    static const QByteArray package("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    if (directoryEntry(bytes, package) >= 0)
        return TCompound::EncryptedPackage;
    static const QByteArray word("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24);
    const qsizetype entry = directoryEntry(bytes, word);
    if (entry < 0)
        return bytes.contains(word) ? TCompound::Word : TCompound::Other;
    // The stream's first sector holds the file information block: its
    // signature 0xA5EC, and the flag fEncrypted in bit 0 of byte 11.
    const int sectorShift = int(le32(bytes, 0x1E) & 0xFFFF);
    const quint32 start = le32(bytes, entry + 0x74);
    if ((sectorShift != 9 && sectorShift != 12) || start >= 0xFFFFFFFA)
        return TCompound::Word;
    const qsizetype fib = (qsizetype(start) + 1) << sectorShift;
    const bool isFib = fib + 12 <= bytes.size() && (le32(bytes, fib) & 0xFFFF) == 0xA5EC;
    return isFib && (uchar(bytes[fib + 11]) & 0x01) ? TCompound::EncryptedWord : TCompound::Word;
}

EWordError passwordProtected(const QString &path)
{
    return EWordError(WordConst::ErrBadFile,
                      path
                          + QStringLiteral(": the document is protected with a password; open it in the word "
                                           "processor, remove the password, save it and try again"));
}

// Why a path that QFileInfo finds no file at cannot be opened: a link that
// leads back to itself is there, and "does not exist" would send the user
// looking for a file they can see.
EWordError missingFile(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ELOOP)
        return EWordError(WordConst::ErrFileNotFound, path + QStringLiteral(": too many levels of symbolic links"));
    return EWordError(WordConst::ErrFileNotFound, path + QStringLiteral(": the file does not exist"));
}

} // namespace

std::unique_ptr<IDocumentBackend> OpenDocumentBackend(const QString &path, TStories stories, int converterTimeoutMs)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw missingFile(path);
    if (info.isDir())
        throw EWordError(WordConst::ErrBadFile, path + QStringLiteral(": is a folder, not a document"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EWordError(WordConst::ErrFileNotFound,
                         path + QStringLiteral(": cannot be read (") + file.errorString() + QLatin1Char(')'));
    const QByteArray head = file.read(8);
    file.close();
    if (head.isEmpty())
        throw EWordError(WordConst::ErrBadFile, path + QStringLiteral(": the file is empty"));

    // The contents decide; the extension only helps to word the message.
    const QString extension = info.suffix().toLower();
    switch (kindOf(head)) {
    case TKind::Zip: return OpenDocxBackend(path, {}, stories);
    case TKind::Rtf: return TRtfBackend::open(path, stories);
    case TKind::Ole: {
        switch (compoundKind(path)) {
        case TCompound::Word: break;
        case TCompound::EncryptedWord:
        case TCompound::EncryptedPackage: throw passwordProtected(path);
        case TCompound::Other:
            throw EWordError(WordConst::ErrBadFile,
                             path
                                 + QStringLiteral(": not a Word document (a compound file without a "
                                                  "WordDocument stream)"));
        }
        // Word 97-2003: LibreOffice turns it into a .docx package, which is
        // read into memory before its private folder goes away.
        std::unique_ptr<IDocumentBackend> document;
        TLibreOfficeConverter::Convert(
            path, QStringLiteral("docx"),
            [&](const QString &converted) { document = OpenDocxBackend(converted, path, stories); },
            converterTimeoutMs);
        return document;
    }
    case TKind::Unknown: break;
    }
    if (extension == QStringLiteral("docx") || extension == QStringLiteral("docm")
        || extension == QStringLiteral("dotx"))
        throw EWordError(WordConst::ErrBadFile,
                         path + QStringLiteral(": not a .docx package (the file is not a zip archive)"));
    throw EWordError(WordConst::ErrBadFile, path + QStringLiteral(": not a Word document or RTF file"));
}

TFlowDocument IDocumentBackend::ExportMainFlow()
{
    return ExportFlow();
}

std::unique_ptr<IDocumentBackend> NewDocumentBackend()
{
    return NewDocxBackend();
}

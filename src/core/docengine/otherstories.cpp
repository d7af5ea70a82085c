#include "core/docengine/otherstories.h"

#include "core/docengine/docx/tdocxbackend.h"
#include "core/docengine/docx/tdocxpackage.h"
#include "core/docengine/idocumentbackend.h"
#include "core/docengine/rtf/trtfbackend.h"

#include <QFile>
#include <QTemporaryDir>

#include <iterator>

QString StoryKindName(TStoryKind kind)
{
    // In the order the kinds are declared.
    static const char *const kNames[] = {"header", "footer", "footnote", "endnote", "comment", "text box"};
    static_assert(std::size(kNames) == size_t(TStoryKind::TextBox) + 1);
    const auto index = size_t(kind);
    return index < std::size(kNames) ? QString::fromLatin1(kNames[index]) : QString();
}

namespace {

bool isZipFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04");
}

} // namespace

std::vector<TOtherStory> OtherStoriesOf(IDocumentBackend &document)
{
    if (auto *rtf = dynamic_cast<TRtfBackend *>(&document))
        return RtfOtherStories(rtf->bytes(), rtf->FileName());
    if (!dynamic_cast<TDocxBackend *>(&document))
        return {};
    // Templates are never written, so the file is the package that was
    // opened; a .doc was converted, and only a copy of the result holds its
    // headers and notes.
    const QString fileName = document.FileName();
    if (!fileName.isEmpty() && isZipFile(fileName))
        return DocxOtherStories(TDocxPackage::fromFile(fileName));
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EWordError(WordConst::ErrWriteFailed,
                         QStringLiteral("Cannot create a temporary folder: %1").arg(folder.errorString()));
    const QString copy = folder.filePath(QStringLiteral("stories.docx"));
    document.SaveAs(copy, TSaveFormat::Native);
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        throw EWordError(WordConst::ErrBadFile,
                         QStringLiteral("%1: the saved copy cannot be read (%2)").arg(fileName, file.errorString()));
    return DocxOtherStories(TDocxPackage::fromBytes(file.readAll(), fileName));
}

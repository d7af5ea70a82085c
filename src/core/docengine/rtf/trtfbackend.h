#pragma once

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/rtf/trtfreader.h"

#include <QByteArray>

#include <memory>

// An RTF document: the file's bytes and what the reader learned from them.
// Edits splice new bytes in at the places the segment index gives, leaving
// every byte they do not touch as it was, and the result is read again so
// the index always describes the current bytes.
class TRtfBackend final : public IDocumentBackend {
public:
    // Files larger than this are refused before they are read into memory.
    // A build holds the file, its index and the edited copy at once, about
    // fifteen times the size of a file of dense text, and takes a fifth of a
    // second per megabyte: this keeps any file within 1 GiB and 20 s.
    static constexpr qint64 kMaxFileSize = qint64(64) << 20;

    // Throws EWordError naming the file when it is missing, unreadable, too
    // large, not RTF or damaged.
    // With TStories::All the header, footer, footnote and text-box
    // destinations follow the main text in Text().
    static std::unique_ptr<TRtfBackend> open(const QString &path, TStories stories = TStories::Main);
    // The same for bytes already in memory; fileName only names them in errors.
    static std::unique_ptr<TRtfBackend> fromBytes(const QByteArray &data, const QString &fileName,
                                                  TStories stories = TStories::Main);

    QString FileName() const override { return FFileName; }
    const QString &Text() override { return FContent->Text; }
    TCharFormat Format(int start, int end) override;
    void Apply(std::vector<TEdit> edits) override;
    std::unique_ptr<IDocumentBackend> Clone() const override;
    void SaveAs(const QString &path, TSaveFormat format) override;
    QString NativeExtension() const override { return QStringLiteral("rtf"); }
    std::vector<int> StoryStarts() override { return FContent->StoryStarts; }
    bool HasAllStories() const override { return FStories == TStories::All; }
    std::vector<TOtherStory> OtherStories() override { return TRtfReader::readOtherStories(FData, FFileName); }
    TFlowDocument ExportFlow() override;
    TFlowDocument ExportMainFlow() override;

    // The document as RTF, as SaveAs would write it.
    const QByteArray &bytes() const { return FData; }

private:
    TRtfBackend(QByteArray data, QString fileName, std::shared_ptr<const TRtfContent> content, TStories stories);
    int segmentAt(int pos) const;
    // The edits by position, once they are known to make a sound batch;
    // throws EWordError(ErrOutOfRange) for one that does not.
    std::vector<const TEdit *> checkedEdits(const std::vector<TEdit> &edits) const;
    QString displayName() const;

    QByteArray FData;
    QString FFileName;
    std::shared_ptr<const TRtfContent> FContent; // never changed once read; clones share it
    TStories FStories = TStories::Main;
};

// Whether the first bytes of a file are those of an RTF document.
bool LooksLikeRtf(const QByteArray &head);
// Opens an RTF file as a document; throws EWordError as TRtfBackend::open.
std::unique_ptr<IDocumentBackend> OpenRtfBackend(const QString &path);

#pragma once

#include "core/docengine/docx/docxxml.h"
#include "core/docengine/docx/tdocxpackage.h"
#include "core/docengine/docx/tdocxstoryparts.h"
#include "core/docengine/docx/tdocxtextindex.h"
#include "core/docengine/docx/tdocxtreeeditor.h"
#include "core/docengine/idocumentbackend.h"

#include <memory>

class TDocxStyles;

// A .docx document: the package in memory and its main part (with all
// stories, also its header, footer and note parts) as DOMs that edits
// change in place. It composes the story parts, the text index that maps
// every position of Text() to the element that shows it, the tree editor
// that edits go through, and the writer of the package.
class TDocxBackend final : public IDocumentBackend {
public:
    // As OpenDocxBackend.
    static std::unique_ptr<TDocxBackend> open(const QString &path, const QString &reportedName = {},
                                              TStories stories = TStories::Main);
    // A new empty document held in memory only.
    static std::unique_ptr<TDocxBackend> create();
    ~TDocxBackend() override;

    QString FileName() const override { return FFileName; }
    const QString &Text() override;
    TCharFormat Format(int start, int end) override;
    void Apply(std::vector<TEdit> edits) override;
    std::unique_ptr<IDocumentBackend> Clone() const override;
    void SaveAs(const QString &path, TSaveFormat format) override;
    QString NativeExtension() const override { return QStringLiteral("docx"); }
    std::vector<int> StoryStarts() override;
    bool HasAllStories() const override { return FAllStories; }
    std::vector<TOtherStory> OtherStories() override;
    // Paragraphs with their alignment, indents and spacing, runs with their
    // effective formatting, and tables (nested too).
    TFlowDocument ExportFlow() override;
    TFlowDocument ExportMainFlow() override;

private:
    TDocxBackend(TDocxPackage package, QString fileName);
    void load();
    QString locateMainPart() const;
    std::unique_ptr<pugi::xml_document> readRelatedPart(const QString &sourcePart, const char *typeSuffix) const;
    void ensureIndex();
    void applyBatch(const std::vector<const TEdit *> &order);
    QByteArray packageBytes();
    [[noreturn]] void fail(int code, const QString &problem) const;
    QString displayName() const;

    TDocxPackage FPackage;
    QString FFileName;
    QString FDocumentPart;
    std::shared_ptr<const TDocxStyles> FStyles;
    QByteArray FDocumentBytes; // what FDocument was parsed in: it refers to them
    std::unique_ptr<pugi::xml_document> FDocument;
    TWNames FW;
    qint64 FPartBytes = 0; // the main part's size as read
    bool FAllStories = false;
    bool FEdited = false; // some Apply changed the trees
    TDocxStoryParts FStoryParts;
    // Both refer to FW and *FStyles, which stay put once loaded.
    std::unique_ptr<TDocxTextIndex> FIndex;
    std::unique_ptr<TDocxTreeEditor> FEditor;
};

#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class IDesktop;
class IFileOperations;
class IPrompter;
class QTreeWidgetItem;
class TCatalogTree;
class TCatalogTreeItem;

// The catalog operations on the tree's selected node (add a template or a
// catalog folder, remove, edit) and the renames and moves the tree asks for.
// Each changes the disk first and then brings the affected nodes in step,
// without listing the tree again. Failures are shown through the prompter;
// nothing escapes the slots.
class TCatalogOperations : public QObject {
    Q_OBJECT
public:
    // files: the file work, the disk when null. All must outlive this object.
    TCatalogOperations(TCatalogTree &tree, IPrompter &prompter, IDesktop &desktop,
                       IFileOperations *files = nullptr, QObject *parent = nullptr);
    ~TCatalogOperations() override;

    static inline const QString TemplateFilter =
        QStringLiteral("Templates (*.doc, *.docx, *.rtf) (*.doc *.docx *.rtf)");

public slots:
    void AddTemplateFile();
    void AddCatalogFolder();
    void RemoveSelectedNode();
    // Hands the selected template to the desktop's application for it.
    void EditSelectedTemplate();

    // Renames node's entry to text (a committed label edit); true when the
    // disk and the node changed.
    bool RenameNode(TCatalogTreeItem *node, const QString &text);
    // Moves node's entry into drop's folder; true when the disk and the tree changed.
    bool MoveNode(TCatalogTreeItem *node, TCatalogTreeItem *drop);

private:
    bool guarded(const std::function<bool()> &work);
    TCatalogTreeItem *selectedOrTopNode();
    bool removeSelectedNode();
    void removeSiblingNamed(QTreeWidgetItem *parent, const QString &name, const QTreeWidgetItem *keep);

    TCatalogTree &FTree;
    IPrompter &FPrompter;
    IDesktop &FDesktop;
    std::unique_ptr<IFileOperations> FOwnFiles;
    IFileOperations &FFiles;
};

/*
 * Builds a fixed-size dialog with a catalog name field and a folder field, the folder field being
 * a line edit with a browse button beside it. The getters and setters read and write the two edits
 * directly. Folder browsing goes through the prompter and writes its choice back into the folder
 * edit.
 */
#include "ui/settings/tfrmcatalogedit.h"

#include "core/platform/iprompter.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The folder field's limit, as the original directory edit had it.
constexpr int MaxPathLength = 255;
} // namespace

TfrmCatalogEdit::TfrmCatalogEdit(QWidget *parent, IPrompter &prompter) : TTwoFieldDialog(parent, prompter)
{
    setObjectName(QStringLiteral("frmCatalogEdit"));
    setWindowTitle(QStringLiteral("Edit"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(294, 133);

    edtCatalogName = new QLineEdit(this);
    edtCatalogName->setObjectName(QStringLiteral("edtCatalogName"));

    // The folder edit and its browse button are wrapped in one widget, so layOut places them
    // together as the second field.
    auto *pathField = new QWidget(this);
    sDirectoryEdit1 = new QLineEdit(pathField);
    sDirectoryEdit1->setObjectName(QStringLiteral("sDirectoryEdit1"));
    sDirectoryEdit1->setMaxLength(MaxPathLength);
    btnBrowse = new QPushButton(QStringLiteral("..."), pathField);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setFixedWidth(24);
    auto *pathRow = new QHBoxLayout(pathField);
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->addWidget(sDirectoryEdit1);
    pathRow->addWidget(btnBrowse);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmCatalogEdit::browse);

    dialogLayout()->setContentsMargins(6, 6, 6, 6);
    dialogLayout()->setSpacing(4);
    layOut({QStringLiteral("Name"), edtCatalogName}, {QStringLiteral("Path"), pathField}, TCaptions::Frames,
           {QStringLiteral("OK"), QStringLiteral("btnOK")}, {QStringLiteral("Cancel"), QStringLiteral("btnCANCEL")});
    // The button pointers are read once layOut has been given their captions and object names.
    btnOK = btnAccept();
    btnCANCEL = btnReject();
}

QString TfrmCatalogEdit::CatalogName() const
{
    return edtCatalogName->text();
}

void TfrmCatalogEdit::SetCatalogName(const QString &name)
{
    edtCatalogName->setText(name);
    // Setting a name also sets the caption, for example "Edit - templates". The caption is not
    // updated when the user types into the field.
    setWindowTitle(QStringLiteral("Edit - ") + name);
}

QString TfrmCatalogEdit::CatalogPath() const
{
    return sDirectoryEdit1->text();
}

void TfrmCatalogEdit::SetCatalogPath(const QString &path)
{
    sDirectoryEdit1->setText(path);
}

void TfrmCatalogEdit::browse()
{
    // Browsing starts in the home folder when the path field is empty, and otherwise at whatever
    // the field holds.
    const QString start = CatalogPath().isEmpty() ? QDir::homePath() : CatalogPath();
    // When no folder comes back, the typed path is kept.
    if (const std::optional<QString> folder = FPrompter.chooseFolder(QStringLiteral("Path"), start))
        SetCatalogPath(*folder);
}

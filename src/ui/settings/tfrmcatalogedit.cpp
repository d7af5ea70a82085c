#include "settings/tfrmcatalogedit.h"

#include "platform/iprompter.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The folder field's limit, as the original directory edit had it.
constexpr int MaxPathLength = 255;
} // namespace

TfrmCatalogEdit::TfrmCatalogEdit(QWidget *parent, IPrompter &prompter)
    : QDialog(parent), FPrompter(prompter)
{
    setObjectName(QStringLiteral("frmCatalogEdit"));
    setWindowTitle(QStringLiteral("Edit"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(294, 133);

    auto *GroupBox1 = new QGroupBox(QStringLiteral("Name"), this);
    edtCatalogName = new QLineEdit(GroupBox1);
    edtCatalogName->setObjectName(QStringLiteral("edtCatalogName"));
    (new QVBoxLayout(GroupBox1))->addWidget(edtCatalogName);

    auto *GroupBox2 = new QGroupBox(QStringLiteral("Path"), this);
    sDirectoryEdit1 = new QLineEdit(GroupBox2);
    sDirectoryEdit1->setObjectName(QStringLiteral("sDirectoryEdit1"));
    sDirectoryEdit1->setMaxLength(MaxPathLength);
    btnBrowse = new QPushButton(QStringLiteral("..."), GroupBox2);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setFixedWidth(24);
    auto *pathRow = new QHBoxLayout(GroupBox2);
    pathRow->addWidget(sDirectoryEdit1);
    pathRow->addWidget(btnBrowse);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmCatalogEdit::browse);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCANCEL = new QPushButton(QStringLiteral("Cancel"), this);
    btnCANCEL->setObjectName(QStringLiteral("btnCANCEL"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCANCEL, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCANCEL);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);
}

QString TfrmCatalogEdit::CatalogName() const
{
    return edtCatalogName->text();
}

void TfrmCatalogEdit::SetCatalogName(const QString &name)
{
    edtCatalogName->setText(name);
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
    const QString start = CatalogPath().isEmpty() ? QDir::homePath() : CatalogPath();
    if (const std::optional<QString> folder = FPrompter.chooseFolder(QStringLiteral("Path"), start))
        SetCatalogPath(*folder);
}

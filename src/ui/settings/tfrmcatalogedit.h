#pragma once

#include "ui/support/ttwofielddialog.h"

class QLineEdit;

// Asks for one catalog's name and folder. Accepts any values; the settings
// store judges them.
class TfrmCatalogEdit final : public TTwoFieldDialog {
    Q_OBJECT
public:
    TfrmCatalogEdit(QWidget *parent, IPrompter &prompter);

    QString CatalogName() const;
    // Also captions the dialog "Edit - " and the name.
    void SetCatalogName(const QString &name);
    QString CatalogPath() const;
    void SetCatalogPath(const QString &path);

    QLineEdit *edtCatalogName;
    QLineEdit *sDirectoryEdit1;
    QPushButton *btnBrowse; // opens the folder browser for sDirectoryEdit1
    QPushButton *btnOK;
    QPushButton *btnCANCEL;

private:
    void browse();
};

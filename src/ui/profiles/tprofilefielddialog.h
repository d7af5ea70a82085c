#pragma once

#include "ui/support/ttwofielddialog.h"

#include <QSize>

#include <functional>

class QLineEdit;

// A two-field dialog of the profiles window: its look, "Save" and "Cancel",
// and saving only with the first field filled and both values storable.
class TProfileFieldDialog : public TTwoFieldDialog {
    Q_OBJECT
public:
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    // Save runs saver after the checks and closes only when it returns true.
    // A saver that fails tells the user why itself; the dialog then stays
    // open with what was typed, so that nothing is lost to a locked database.
    void SetSaver(std::function<bool()> saver) { FSaver = std::move(saver); }

protected:
    struct TLook {
        QString ObjectName;
        QString Title;
        QSize Size;
        QString Required; // what the user is told when the first field is empty
    };
    TProfileFieldDialog(QWidget *parent, IPrompter &prompter, const TLook &look);

    QLineEdit *lineEdit(const QString &objectName);
    // Lays the fields out under bold captions, with Save and Cancel below.
    void layOutFields(const TField &first, const TField &second);

private:
    bool acceptable() override;

    QString FRequired;
    std::function<bool()> FSaver;
};

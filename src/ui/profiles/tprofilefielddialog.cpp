/*
 * Shared base of the profile and custom-field dialogs. The constructor applies the object name,
 * title, profile style and fixed size from the look; each subclass then creates its two edits and
 * calls layOutFields, and acceptable decides whether Save may close the dialog.
 */
#include "ui/profiles/tprofilefielddialog.h"

#include "ui/profiles/profilestyle.h"
#include "ui/profiles/storablecheck.h"

#include <QLabel>
#include <QLineEdit>

TProfileFieldDialog::TProfileFieldDialog(QWidget *parent, IPrompter &prompter, const TLook &look)
    : TTwoFieldDialog(parent, prompter), FRequired(look.Required)
{
    setObjectName(look.ObjectName);
    setWindowTitle(look.Title);
    ProfileStyle::styleWindow(this);
    setFixedSize(look.Size);
}

QLineEdit *TProfileFieldDialog::lineEdit(const QString &objectName)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    return edit;
}

void TProfileFieldDialog::layOutFields(const TField &first, const TField &second)
{
    ProfileStyle::styleEdit(first.Widget);
    ProfileStyle::styleEdit(second.Widget);
    // The base lays out the labelled fields and the Save and Cancel buttons and returns the labels
    // it made, which are then styled here.
    const QList<QLabel *> labels = layOut(first, second, TCaptions::Labels, {tr("Save"), QStringLiteral("btnSave")},
                                          {tr("Cancel"), QStringLiteral("btnCancel")});
    for (QLabel *label : labels)
        ProfileStyle::styleLabel(label);
    btnSave = btnAccept();
    btnCancel = btnReject();
}

bool TProfileFieldDialog::acceptable()
{
    // Checks stop at the first failure: the first field must be filled in, using the look's
    // Required text, then both texts must be storable or confirmed, then the saver, if one is set,
    // must succeed.
    return requireFirstField(FRequired) && ConfirmStorable(FPrompter, windowTitle(), {fieldText(0), fieldText(1)})
        && (!FSaver || FSaver());
}

/*
 * Implements the layout and field access shared by two-field dialogs. A subclass makes its two
 * widgets and calls layOut once to place them with captions and buttons. It then reads or writes
 * them by index through fieldText and setFieldText. The accept button goes through the virtual
 * acceptable check, where requireFirstField reports an empty first field through the prompter.
 */
#include "ui/support/ttwofielddialog.h"

#include "core/platform/iprompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTwoFieldDialog::TTwoFieldDialog(QWidget *parent, IPrompter &prompter)
    : QDialog(parent), FPrompter(prompter), FLayout(new QVBoxLayout(this))
{
}

QList<QLabel *> TTwoFieldDialog::layOut(const TField &first, const TField &second, TCaptions captions,
                                        const TButton &acceptButton, const TButton &rejectButton)
{
    // Kept so fieldText and setFieldText can reach the widgets by index; layOut must run before
    // either is used.
    FFields[0] = first.Widget;
    FFields[1] = second.Widget;
    QList<QLabel *> labels;
    // Iterates over copies of the two fields; the widget pointers in them still refer to the real
    // widgets.
    for (const TField &field : {first, second}) {
        if (captions == TCaptions::Frames) {
            auto *frame = new QGroupBox(field.Caption, this);
            auto *inside = new QHBoxLayout(frame);
            // With frames, the widget is moved into the group box, whose own layout holds it.
            field.Widget->setParent(frame);
            inside->addWidget(field.Widget);
            FLayout->addWidget(frame, field.Stretch);
        } else {
            auto *label = new QLabel(field.Caption, this);
            labels.append(label);
            FLayout->addWidget(label);
            FLayout->addWidget(field.Widget, field.Stretch);
        }
    }
    // With labels and no stretching field, a final stretch keeps everything packed at the top; the
    // frames layout gets none.
    if (first.Stretch == 0 && second.Stretch == 0 && captions == TCaptions::Labels)
        FLayout->addStretch();

    FAccept = new QPushButton(acceptButton.Text, this);
    FAccept->setObjectName(acceptButton.ObjectName);
    FAccept->setDefault(true);
    FReject = new QPushButton(rejectButton.Text, this);
    FReject->setObjectName(rejectButton.ObjectName);
    // The dialog closes only when acceptable agrees; otherwise it stays open.
    connect(FAccept, &QPushButton::clicked, this, [this] {
        if (acceptable())
            accept();
    });
    connect(FReject, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FAccept);
    buttons->addWidget(FReject);
    FLayout->addLayout(buttons);
    return labels;
}

QString TTwoFieldDialog::fieldText(int field) const
{
    // field must be 0 or 1 and is not checked; a widget of any other type gives an empty string.
    if (const auto *line = qobject_cast<const QLineEdit *>(FFields[field]))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(FFields[field]))
        return plain->toPlainText();
    return {};
}

void TTwoFieldDialog::setFieldText(int field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(FFields[field]))
        line->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(FFields[field]))
        plain->setPlainText(text);
}

bool TTwoFieldDialog::requireFirstField(const QString &message)
{
    if (!fieldText(0).isEmpty())
        return true;
    FPrompter.showMessage(message);
    return false;
}

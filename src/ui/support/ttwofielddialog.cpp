#include "support/ttwofielddialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TTwoFieldDialog::TTwoFieldDialog(QWidget *parent, IPrompter &prompter)
    : QDialog(parent), FPrompter(prompter), FLayout(new QVBoxLayout(this))
{
}

QList<QLabel *> TTwoFieldDialog::layOut(const TField &first, const TField &second, TCaptions captions,
                                        const TButton &acceptButton, const TButton &rejectButton)
{
    QList<QLabel *> labels;
    for (const TField &field : {first, second}) {
        if (captions == TCaptions::Frames) {
            auto *frame = new QGroupBox(field.Caption, this);
            auto *inside = new QHBoxLayout(frame);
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
    if (first.Stretch == 0 && second.Stretch == 0 && captions == TCaptions::Labels)
        FLayout->addStretch();

    FAccept = new QPushButton(acceptButton.Text, this);
    FAccept->setObjectName(acceptButton.ObjectName);
    FAccept->setDefault(true);
    FReject = new QPushButton(rejectButton.Text, this);
    FReject->setObjectName(rejectButton.ObjectName);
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

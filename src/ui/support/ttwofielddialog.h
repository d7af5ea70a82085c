#pragma once

#include <QDialog>

class IPrompter;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A dialog that edits two values, one field above the other, with an
// accepting and a cancelling button in a row below them. Subclasses make
// the fields and say what must hold before the dialog accepts.
class TTwoFieldDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton *btnAccept() const { return FAccept; }
    QPushButton *btnReject() const { return FReject; }

protected:
    struct TField {
        QString Caption;
        QWidget *Widget = nullptr; // a child of the dialog; given a new parent when framed
        int Stretch = 0;
    };
    enum class TCaptions { Labels, Frames };
    struct TButton {
        QString Text;
        QString ObjectName;
    };

    TTwoFieldDialog(QWidget *parent, IPrompter &prompter);

    // Lays the fields out under their captions (labels above them, or group
    // boxes around them) and the buttons below; returns the caption labels
    // (none with frames) for the subclass to style.
    QList<QLabel *> layOut(const TField &first, const TField &second, TCaptions captions, const TButton &acceptButton,
                           const TButton &rejectButton);
    // Whether the values may be accepted; tells the user why not. Accepts
    // anything unless a subclass says otherwise.
    virtual bool acceptable() { return true; }

    QVBoxLayout *dialogLayout() const { return FLayout; }
    // The text of the first (0) or second (1) field: a line or a plain text edit.
    QString fieldText(int field) const;
    void setFieldText(int field, const QString &text);
    // Whether the first field holds something; says message when not.
    bool requireFirstField(const QString &message);

    IPrompter &FPrompter;

private:
    QVBoxLayout *FLayout = nullptr;
    QWidget *FFields[2] = {};
    QPushButton *FAccept = nullptr;
    QPushButton *FReject = nullptr;
};

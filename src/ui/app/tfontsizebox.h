#pragma once

#include <QDoubleSpinBox>

// The font-size box. Sizes keep halves (10.5). What the user enters is kept
// within MinSize..MaxSize and reported through SizeChosen; ShowSize sets the
// box from a tag without reporting anything.
class TFontSizeBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    static constexpr double MinSize = 4;
    static constexpr double MaxSize = 72;

    explicit TFontSizeBox(QWidget *parent = nullptr);

    // Shows `size`, brought into MinSize..MaxSize, without emitting SizeChosen.
    void ShowSize(double size);
    // False while the box is being set from code; SizeChosen is held back then.
    bool ApplyFormat() const { return FApplyFormat; }

    void stepBy(int steps) override;

signals:
    // A size the user entered, already within MinSize..MaxSize.
    void SizeChosen(double size);

protected:
    QString textFromValue(double value) const override;
    StepEnabled stepEnabled() const override;

private:
    void EditTextChanged(const QString &text);
    void ValueChanged(double size);
    void EditingFinished();

    bool FApplyFormat = true;
    // The user typed a size below MinSize; it becomes MinSize when editing ends.
    bool FPendingCorrection = false;
    // The size last shown from a tag or reported; the same size is not reported twice.
    double FReportedSize = 0;
};

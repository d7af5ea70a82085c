#include "ui/app/tfontsizebox.h"

#include <QLineEdit>
#include <QScopedValueRollback>

#include <cmath>

namespace {
// Wide enough that any size typed digit by digit is seen (and brought down
// to MaxSize) instead of being refused by the spin box's own validator.
constexpr double TypingLimit = 999;
} // namespace

TFontSizeBox::TFontSizeBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setDecimals(1);
    setRange(0, TypingLimit);
    setSingleStep(1);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setValue(0);
    // valueChanged covers values set from code and the spin buttons (the spin
    // box sets its editor with signals blocked); the editor's textChanged
    // covers typing a size equal to the value already held.
    connect(this, &QDoubleSpinBox::valueChanged, this, &TFontSizeBox::ValueChanged);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TFontSizeBox::EditTextChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &TFontSizeBox::EditingFinished);
}

void TFontSizeBox::ShowSize(double size)
{
    const QScopedValueRollback<bool> quiet(FApplyFormat, false);
    FPendingCorrection = false;
    // The tag's own size: a tag at 2 shown as 4 still takes a typed 4.
    FReportedSize = size;
    setValue(qBound(MinSize, size, MaxSize));
}

void TFontSizeBox::stepBy(int steps)
{
    setValue(qBound(MinSize, value() + steps * singleStep(), MaxSize));
    selectAll();
}

QAbstractSpinBox::StepEnabled TFontSizeBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value() < MaxSize)
        enabled |= StepUpEnabled;
    if (value() > MinSize)
        enabled |= StepDownEnabled;
    return enabled;
}

QString TFontSizeBox::textFromValue(double value) const
{
    // "12", not "12.0"; halves keep their decimal.
    const double rounded = std::round(value * 10) / 10;
    if (rounded == std::trunc(rounded))
        return locale().toString(qint64(rounded));
    return locale().toString(rounded, 'f', 1);
}

void TFontSizeBox::EditTextChanged(const QString &text)
{
    // An empty or half-typed box changes nothing. Otherwise the spin box has
    // already taken the text as its value (it connected to the editor first).
    QString candidate = text;
    int pos = 0;
    if (validate(candidate, pos) != QValidator::Acceptable)
        return;
    ValueChanged(value());
}

void TFontSizeBox::ValueChanged(double size)
{
    if (size > MaxSize) {
        // No further digit can bring it back into range: correct it at once.
        setValue(MaxSize);
        return;
    }
    if (size < MinSize) {
        // "1" may be the start of "12": correct it when editing ends, not
        // under the user's fingers.
        FPendingCorrection = FApplyFormat;
        return;
    }
    FPendingCorrection = false;
    // Enter reports the value again even when nothing was changed.
    if (FApplyFormat && size != FReportedSize) {
        FReportedSize = size;
        emit SizeChosen(size);
    }
}

void TFontSizeBox::EditingFinished()
{
    if (!FPendingCorrection)
        return;
    FPendingCorrection = false;
    setValue(MinSize);
}

#include "SpinEdit.h"

#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace {

// Numbers shown as plain decimals, the way they are read back; QSpinBox's locale
// formatting would add group separators to the smallest int.
class SpinBoxWidget : public QSpinBox {
public:
    // Text left that is no number (an emptied field) becomes the value nearest 0, not
    // the previous value, so that it reads as the minimum, as the field promises.
    SpinBoxWidget() { setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue); }

protected:
    QString textFromValue(int Value) const override { return QString::number(Value); }
};

QSpinBox* SpinBox(QWidget* Widget)
{
    return static_cast<QSpinBox*>(Widget);
}

} // namespace

TSpinEdit::TSpinEdit(TComponent* AOwner) : TWinControl(AOwner, new SpinBoxWidget)
{
    ApplyRange();
}

int TSpinEdit::Value() const
{
    bool isInteger = false;
    const int value = SpinBox(Widget())->text().trimmed().toInt(&isInteger);
    return isInteger ? value : FMinValue;
}

void TSpinEdit::SetValue(int Value)
{
    if (FMinValue != FMaxValue)
        Value = std::clamp(Value, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
    SpinBox(Widget())->setValue(Value);
}

void TSpinEdit::SetMinValue(int Value)
{
    FMinValue = Value;
    ApplyRange();
}

void TSpinEdit::SetMaxValue(int Value)
{
    FMaxValue = Value;
    ApplyRange();
}

void TSpinEdit::ApplyRange()
{
    if (FMinValue == FMaxValue)
        SpinBox(Widget())->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    else
        SpinBox(Widget())->setRange(std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
}

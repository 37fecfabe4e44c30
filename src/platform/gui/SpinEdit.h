#pragma once

#include "Controls.h"

// An integer field with up and down buttons. MinValue and MaxValue bound the value
// unless both are 0, which means no limit (negative numbers included).
class TSpinEdit : public TWinControl {
public:
    explicit TSpinEdit(TComponent* AOwner);

    // The number in the field's text; text that is not an integer reads as MinValue.
    int Value() const;
    // Shows Value, brought within the bounds when there are any.
    void SetValue(int Value);
    int MinValue() const noexcept { return FMinValue; }
    void SetMinValue(int Value);
    int MaxValue() const noexcept { return FMaxValue; }
    void SetMaxValue(int Value);

private:
    void ApplyRange();

    int FMinValue = 0;
    int FMaxValue = 0;
};

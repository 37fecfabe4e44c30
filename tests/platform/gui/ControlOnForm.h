#pragma once

#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

// A test of one control, placed on a dialog form of the test's own.
template <typename Control>
class ControlOnForm : public testing::Test {
protected:
    TForm Form{nullptr, bsDialog};
    Control* const Placed = Place();

private:
    Control* Place()
    {
        auto* control = new Control(&Form);
        control->SetParent(&Form);
        return control;
    }
};

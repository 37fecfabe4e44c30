/*
 * Tests TSpinEdit on a form of its own. It covers values written within bounds, where a minimum
 * and maximum of 0 mean no limit, and what the user types read back as a number. It also covers
 * text that is no integer read as the minimum, the up key counting on, and Visible kept apart from
 * whether the form is shown. The inner QLineEdit is read directly to see what the field shows.
 */
#include "platform/gui/Forms.h"
#include "platform/gui/SpinEdit.h"

#include "ControlOnForm.h"
#include "GuiUser.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

class SpinEdit : public ControlOnForm<TSpinEdit> {
protected:
    SpinEdit() { Edit->SetBounds(0, 0, 121, 22); }

    // The spin box's inner line edit; its text is what the field shows.
    QLineEdit* Field() const { return Edit->Widget()->findChild<QLineEdit*>(); }

    TSpinEdit* const Edit = Placed;
};

// The bounds set, the value written, and what Value must then read.
struct Written {
    int Min;
    int Max;
    int Value;
    int Read;
};

std::ostream& operator<<(std::ostream& out, const Written& w)
{
    return out << "value " << w.Value << " within " << w.Min << ".." << w.Max;
}

class SpinEditValue : public SpinEdit, public testing::WithParamInterface<Written> {};

// Minimum and maximum 0 mean no limit; other bounds hold the value within them.
TEST_P(SpinEditValue, IsShownWithinItsBounds)
{
    Edit->SetMinValue(GetParam().Min);
    Edit->SetMaxValue(GetParam().Max);
    Edit->SetValue(GetParam().Value);
    EXPECT_EQ(Edit->Value(), GetParam().Read);
    EXPECT_EQ(Field()->text().toStdString(), std::to_string(GetParam().Read));
}

constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(Cases, SpinEditValue,
                         testing::Values(Written{0, 0, 0, 0}, Written{0, 0, 4800, 4800}, Written{0, 0, -300, -300},
                                         Written{0, 0, intMax, intMax}, Written{0, 0, intMin, intMin},
                                         Written{1, 10, 0, 1}, Written{1, 10, 11, 10}, Written{1, 10, 5, 5}));

struct Typed {
    const char* Text;
    int Read;
};

std::ostream& operator<<(std::ostream& out, const Typed& t)
{
    return out << "typed \"" << t.Text << '"';
}

class SpinEditTyped : public SpinEdit, public testing::WithParamInterface<Typed> {};

// What the user typed is read as a number; anything that is none reads as 0, the minimum.
TEST_P(SpinEditTyped, ReadsTheNumberTheUserTyped)
{
    Edit->SetValue(4800);
    Form.Show();
    testing_support::UserTypes(Edit, GetParam().Text);
    EXPECT_EQ(Edit->Value(), GetParam().Read) << "typed \"" << GetParam().Text << "\", field shows \""
                                              << Field()->text().toStdString() << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, SpinEditTyped,
                         testing::Values(Typed{"250000", 250000}, Typed{"-9600", -9600}, Typed{"", 0},
                                         Typed{"-", 0}, Typed{"12x", 12}, Typed{"2147483647", intMax}));

TEST_F(SpinEdit, TextThatIsNoIntegerReadsAsTheMinimum)
{
    // Text set straight into the field, bypassing typing. The overflowing "99999999999" and the
    // fraction "1.5" count as no integer too.
    for (const char* text : {"abc", "99999999999", "1.5", ""}) {
        Field()->setText(text);
        EXPECT_EQ(Edit->Value(), 0) << text;
    }
    Edit->SetMinValue(5);
    Edit->SetMaxValue(50);
    Field()->setText("abc");
    // With a minimum of 5, the fallback is 5 instead of 0, and spaces around a number are ignored.
    EXPECT_EQ(Edit->Value(), 5);
    Field()->setText(" 42 ");
    EXPECT_EQ(Edit->Value(), 42);
}

TEST_F(SpinEdit, TheUpButtonCountsOnFromTheValue)
{
    // -1 pressed up twice gives 1: the steps pass through 0, and no bound stops them.
    Edit->SetValue(-1);
    Form.Show();
    QTest::keyClick(Edit->Widget(), Qt::Key_Up);
    QTest::keyClick(Edit->Widget(), Qt::Key_Up);
    EXPECT_EQ(Edit->Value(), 1);
}

TEST_F(SpinEdit, VisibleIsItsOwnSettingWhetherOrNotTheFormIsShown)
{
    // A new control is visible by default.
    EXPECT_TRUE(Edit->Visible());
    Edit->SetVisible(false);
    EXPECT_FALSE(Edit->Visible());
    Form.Show();
    // A hidden setting keeps the widget hidden once the form shows, and turning it on shows the
    // widget at once.
    EXPECT_FALSE(Edit->Widget()->isVisible());
    Edit->SetVisible(true);
    EXPECT_TRUE(Edit->Widget()->isVisible());
}

} // namespace

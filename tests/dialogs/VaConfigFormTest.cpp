/*
 * Checks that the COM port configuration dialog matches its stored description: its caption, fixed
 * border and font, each control's rectangle, how the labels fit, the radio groups' items and
 * columns, the button roles and the tab order. GoogleTest builds a new ConfigForm fixture for each
 * test, so every test starts from a freshly made and shown form, and no state carries over between
 * tests. The fixture owns the form through a unique_ptr with Application as owner. Its two lookups
 * walk the form's components, Control by name and Owner by widget ancestry, so tests can name
 * controls as strings.
 */
#include "dialogs/VaConfigDialog.h"
#include "platform/gui/Application.h"

#include "NamedCase.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The window as its description stores it, shown.
class ConfigForm : public testing::Test {
protected:
    // Showing the form here gives it real geometry and visibility before any test body reads them,
    // and the isVisible check in the placement test depends on this.
    ConfigForm() { Form->Show(); }

    // Returns the first component whose Name equals Name, cast to TControl. It returns nullptr
    // when no component has that name and also when the match is not a TControl, and the placement
    // test turns either case into an assertion failure.
    TControl* Control(const std::string& Name) const
    {
        for (int i = 0; i < Form->ComponentCount(); ++i)
            if (Form->Components(i)->Name() == Name)
                return dynamic_cast<TControl*>(Form->Components(i));
        return nullptr;
    }

    // The control whose widget holds Widget.
    std::string Owner(const QWidget* Widget) const
    {
        // Components are checked in order, so the first control whose widget is Widget or an
        // ancestor of it wins. A radio button inside a group therefore reports the group's name.
        for (int i = 0; i < Form->ComponentCount(); ++i) {
            auto* control = dynamic_cast<TControl*>(Form->Components(i));
            if (control && (control->Widget() == Widget || control->Widget()->isAncestorOf(Widget)))
                return control->Name();
        }
        // "?" marks focus on a widget that no control owns, so the tab-order comparison fails with
        // a readable entry.
        return "?";
    }

    // As a member initialiser, this runs before the constructor body, so the form already exists
    // when Show is called.
    std::unique_ptr<TVaConfigForm> Form = std::make_unique<TVaConfigForm>(Application);
};

TEST_F(ConfigForm, IsAFixedDialogWithItsCaptionSizeAndFont)
{
    EXPECT_EQ(Form->Caption(), "COM port configuration");
    EXPECT_EQ(Form->BorderStyle(), bsDialog);
    EXPECT_EQ(Form->Position(), poScreenCenter);
    EXPECT_EQ(Form->ClientWidth(), 405);
    EXPECT_EQ(Form->ClientHeight(), 269);
    // A fixed dialog border shows at the widget level as equal minimum and maximum sizes.
    EXPECT_EQ(Form->Widget()->minimumSize(), Form->Widget()->maximumSize()) << "not resizable";
    EXPECT_EQ(Form->Font().Name(), "Tahoma");
    EXPECT_EQ(Form->Font().Height(), -11);
    // The stored negative height is checked together with the pixel size that the COMPORTS widget
    // actually gets, so both the stored value and its effect on a child control are covered.
    EXPECT_EQ(QFontInfo(Form->COMPORTS->Widget()->font()).pixelSize(), 11);
}

// Name comes from NamedCase and is both the lookup key for Control and the test's name. Bounds is
// the expected rectangle as x, y, width and height.
struct Placement : testing_support::NamedCase {
    QRect Bounds;
};

class ConfigFormPlacement : public ConfigForm, public testing::WithParamInterface<Placement> {};

TEST_P(ConfigFormPlacement, MatchesTheStoredRectangle)
{
    TControl* control = Control(GetParam().Name);
    ASSERT_NE(control, nullptr);
    // QRect compares all four values, so {80, 14, 145, 21} puts the left edge at 80 and right() at
    // 80 + 145 - 1 = 224.
    EXPECT_EQ(control->Widget()->geometry(), GetParam().Bounds);
    EXPECT_TRUE(control->Widget()->isVisible());
}

// The labels are not in this list, because their width depends on the installed font and the next
// test checks them separately.
INSTANTIATE_TEST_SUITE_P(Controls, ConfigFormPlacement,
                         testing::Values(Placement{"COMPORTS", {80, 14, 145, 21}}, Placement{"BAUDRATES", {80, 46, 145, 21}},
                                         Placement{"Button1", {238, 235, 75, 25}}, Placement{"Button2", {320, 235, 75, 25}},
                                         Placement{"PARITYSETTING", {204, 75, 190, 97}},
                                         Placement{"STOPBITS", {8, 75, 190, 46}}, Placement{"DATABITS", {8, 127, 190, 46}},
                                         Placement{"FLOWSETTING", {8, 179, 386, 46}},
                                         Placement{"USERBAUDRATE", {238, 46, 121, 22}}),
                         testing_support::CaseName());

// Labels size themselves to their text in the installed face; where they start is
// stored, and the text must fit before the control beside it.
TEST_F(ConfigForm, LabelsStartWhereStoredAndFitBeforeTheirControls)
{
    struct Label {
        TLabel* Control;
        const char* Caption;
        QPoint TopLeft;
    };
    for (const Label& label : {Label{Form->Label1, "COM port:", {8, 16}}, Label{Form->Label2, "Baud rate:", {8, 48}}}) {
        EXPECT_EQ(label.Control->Caption(), label.Caption);
        const QRect shown = label.Control->Widget()->geometry();
        EXPECT_EQ(shown.topLeft(), label.TopLeft) << label.Caption;
        const QFontMetrics metrics(label.Control->Widget()->font());
        // The label must be at least as wide as its caption's advance in its own font, so the text
        // is not clipped.
        EXPECT_GE(shown.width(), metrics.horizontalAdvance(label.Caption)) << label.Caption;
        // right() is the last pixel column, so a value below 80 means the label ends before
        // COMPORTS and BAUDRATES, which start at x 80.
        EXPECT_LT(shown.right(), 80) << label.Caption;
    }
}

TEST_F(ConfigForm, RadioGroupsHaveTheirCaptionsItemsAndColumns)
{
    struct Group {
        TRadioGroup* Control;
        const char* Caption;
        std::vector<std::string> Items;
        int Columns;
    };
    // The column counts differ per group, for example Parity lays out its five items in two
    // columns while Data bits puts all five in one row.
    for (const Group& group : {Group{Form->PARITYSETTING, "Parity", {"None", "Odd", "Even", "Mark", "Space"}, 2},
                               Group{Form->STOPBITS, "Stop bits", {"1", "1,5", "2"}, 3},
                               Group{Form->DATABITS, "Data bits", {"4", "5", "6", "7", "8"}, 5},
                               Group{Form->FLOWSETTING, "Flow control", {"None", "DTR/RTS", "Xon/Xoff"}, 3}}) {
        EXPECT_EQ(group.Control->Caption(), group.Caption);
        EXPECT_EQ(group.Control->Columns(), group.Columns) << group.Caption;
        std::vector<std::string> items;
        // Only direct children are collected, in their child order, so the items must match both
        // in text and in order.
        for (const QRadioButton* button :
             group.Control->Widget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
            items.push_back(button->text().toStdString());
            // A button's geometry is in its group's coordinates, so it is compared with the
            // group's rect() rather than its geometry().
            EXPECT_TRUE(group.Control->Widget()->rect().contains(button->geometry())) << button->text().toStdString();
        }
        EXPECT_EQ(items, group.Items) << group.Caption;
    }
}

TEST_F(ConfigForm, ButtonsAndTheUserRateFieldAreSetAsStored)
{
    EXPECT_EQ(Form->Button1->Caption(), "OK");
    EXPECT_TRUE(Form->Button1->Default());
    EXPECT_EQ(Form->Button1->ModalResult(), mrOk);
    EXPECT_EQ(Form->Button2->Caption(), "Cancel");
    EXPECT_TRUE(Form->Button2->Cancel());
    EXPECT_EQ(Form->Button2->ModalResult(), mrCancel);
    EXPECT_EQ(Form->USERBAUDRATE->Value(), 0);
    EXPECT_EQ(Form->USERBAUDRATE->MinValue(), 0);
    EXPECT_EQ(Form->USERBAUDRATE->MaxValue(), 0);
    EXPECT_EQ(Form->COMPORTS->Items().Count(), 0) << "Execute fills the lists";
}

TEST_F(ConfigForm, TabVisitsEachControlOnceInTheStoredOrder)
{
    // Each group is given a selection before the tab walk begins.
    for (TRadioGroup* group : {Form->PARITYSETTING, Form->STOPBITS, Form->DATABITS, Form->FLOWSETTING})
        group->SetItemIndex(1);
    Form->COMPORTS->Widget()->setFocus();
    std::vector<std::string> visited;
    // There are ten presses for nine controls, so the tenth entry must wrap back to COMPORTS,
    // which shows that the cycle closes after each control is visited once.
    for (int i = 0; i < 10; ++i) {
        QWidget* focused = Form->Widget()->focusWidget();
        visited.push_back(Owner(focused));
        // The key goes to whichever widget holds focus now, which may be a button inside a group,
        // and Owner maps it back to its control.
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"COMPORTS", "BAUDRATES", "Button1", "Button2", "PARITYSETTING",
                                                 "STOPBITS", "DATABITS", "FLOWSETTING", "USERBAUDRATE", "COMPORTS"}));
}

} // namespace

/*
 * Tests TRadioGroup placed on a form. Its caption becomes the QGroupBox title, and each item gets
 * one QRadioButton, laid out in columns. ItemIndex is held within the items, and the Tab and arrow
 * keys follow the check. Layout cases give each item's expected left edge and derive button width
 * and rows from the group size and column count.
 */
#include "platform/gui/Forms.h"
#include "platform/gui/RadioGroup.h"

#include "ControlOnForm.h"
#include "GuiUser.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RadioGroup : public ControlOnForm<TRadioGroup> {
protected:
    // Indexing the result by item relies on the direct children coming back in the order the group
    // made them.
    QList<QRadioButton*> Buttons() const
    {
        return Group->Widget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    }

    // The placed control under a name of its own, fixed for the whole test.
    TRadioGroup* const Group = Placed;
};

TEST_F(RadioGroup, HasItsCaptionAndOneButtonPerItemNoneChecked)
{
    Group->SetCaption("Parity");
    Group->SetItems({"None", "Odd", "Even", "Mark", "Space"});
    EXPECT_EQ(Group->Caption(), "Parity");
    EXPECT_EQ(static_cast<QGroupBox*>(Group->Widget())->title(), "Parity");
    ASSERT_EQ(Group->ItemCount(), 5);
    EXPECT_EQ(Buttons()[3]->text(), "Mark");
    // A fresh group has no item checked.
    EXPECT_EQ(Group->ItemIndex(), -1);
    // Setting items again replaces the old buttons instead of adding to them: five items, then
    // three, leaves three.
    Group->SetItems({"1", "1,5", "2"});
    EXPECT_EQ(Group->ItemCount(), 3);
    EXPECT_EQ(Buttons()[1]->text(), "1,5");
}

// One layout case: item count, columns, group size and each button's expected top-left. Only x is
// compared; y is checked through row order.
struct Layout {
    int Items;
    int Columns;
    int Width;
    int Height;
    std::vector<QPoint> TopLefts; // of each button, in item order
};

std::ostream& operator<<(std::ostream& out, const Layout& l)
{
    return out << l.Items << " items in " << l.Columns << " columns of " << l.Width << "x" << l.Height;
}

class RadioGroupLayout : public RadioGroup, public testing::WithParamInterface<Layout> {};

// Columns are filled top to bottom, in equal cells below the caption line.
TEST_P(RadioGroupLayout, FillsColumnsTopToBottom)
{
    const Layout& layout = GetParam();
    std::vector<std::string> items;
    for (int i = 0; i < layout.Items; ++i)
        items.push_back(std::to_string(i));
    Group->SetBounds(0, 0, layout.Width, layout.Height);
    Group->SetColumns(layout.Columns);
    Group->SetItems(items);
    EXPECT_EQ(Group->Columns(), layout.Columns);
    const QList<QRadioButton*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), layout.Items);
    for (int i = 0; i < layout.Items; ++i) {
        EXPECT_EQ(buttons[i]->x(), layout.TopLefts[i].x()) << "item " << i;
        // The buttons share the width less 10 equally, and that share is also the step between
        // columns. For example, (190 - 10) / 2 = 90 gives lefts of 8 and 98, and (386 - 10) / 3 =
        // 125 gives 8, 133 and 258.
        EXPECT_EQ(buttons[i]->width(), (layout.Width - 10) / layout.Columns) << "item " << i;
        // Rows per column is the item count divided by the columns, rounded up. For example, 5
        // items in 2 columns gives 3 rows, so items 0 and 3 sit in the first row and every other
        // item sits below the one before it.
        if (i % ((layout.Items + layout.Columns - 1) / layout.Columns) != 0) {
            EXPECT_GT(buttons[i]->y(), buttons[i - 1]->y()) << "item " << i;
        } else {
            EXPECT_EQ(buttons[i]->y(), buttons[0]->y()) << "item " << i;
        }
        // No button may hang below the group's bottom edge.
        EXPECT_LE(buttons[i]->geometry().bottom(), layout.Height) << "item " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RadioGroupLayout,
                         testing::Values(Layout{5, 2, 190, 97, {{8, 0}, {8, 0}, {8, 0}, {98, 0}, {98, 0}}},
                                         Layout{3, 3, 190, 46, {{8, 0}, {68, 0}, {128, 0}}},
                                         Layout{5, 5, 190, 46, {{8, 0}, {44, 0}, {80, 0}, {116, 0}, {152, 0}}},
                                         Layout{3, 3, 386, 46, {{8, 0}, {133, 0}, {258, 0}}}));

TEST_F(RadioGroup, ItemIndexChecksOneButtonAndStaysWithinTheItems)
{
    Group->SetItems({"None", "DTR/RTS", "Xon/Xoff"});
    struct Case {
        int Set;
        int Read;
    };
    // Out-of-range indexes are clamped: 7 with three items reads 2, and any negative value, such
    // as -5, reads -1.
    for (const Case c : {Case{2, 2}, Case{0, 0}, Case{7, 2}, Case{-1, -1}, Case{1, 1}, Case{-5, -1}}) {
        Group->SetItemIndex(c.Set);
        EXPECT_EQ(Group->ItemIndex(), c.Read) << c.Set;
        int checked = 0;
        for (QRadioButton* button : Buttons())
            checked += button->isChecked() ? 1 : 0;
        // Exactly one button is checked for a valid index, and none for -1.
        EXPECT_EQ(checked, c.Read < 0 ? 0 : 1) << c.Set;
    }
}

TEST_F(RadioGroup, AClickOfTheUserChecksThatItem)
{
    // Three columns across 386 pixels put each item in its own column, as in the last layout case.
    Group->SetBounds(0, 0, 386, 46);
    Group->SetColumns(3);
    Group->SetItems({"None", "DTR/RTS", "Xon/Xoff"});
    Group->SetItemIndex(0);
    Form.Show();
    testing_support::UserChooses(Group, 2);
}

} // namespace

namespace {

// Indexes of the buttons Tab can stop at, read from their focus policy.
std::vector<int> TabStops(const QList<QRadioButton*>& Buttons)
{
    std::vector<int> stops;
    for (int i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->focusPolicy() & Qt::TabFocus)
            stops.push_back(i);
    return stops;
}

// Tab enters the group once, at its checked button; the arrow keys move the check.
TEST_F(RadioGroup, TabStopsAtTheCheckedButtonAndArrowKeysMoveTheCheck)
{
    Group->SetBounds(0, 0, 190, 97);
    Group->SetColumns(2);
    Group->SetItems({"None", "Odd", "Even", "Mark", "Space"});
    // With nothing checked, the first button is the one stop.
    EXPECT_EQ(TabStops(Buttons()), std::vector<int>{0}) << "none checked: the first";
    Group->SetItemIndex(3);
    EXPECT_EQ(TabStops(Buttons()), std::vector<int>{3});
    Form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget(), 20000)) << "arrow keys move only in the active window";
    Buttons()[3]->setFocus();
    // With 3 rows per column, item 3 heads the second column; Down moves the check to item 4, and
    // the tab stop follows it.
    QTest::keyClick(Buttons()[3], Qt::Key_Down);
    EXPECT_EQ(Group->ItemIndex(), 4);
    EXPECT_EQ(TabStops(Buttons()), std::vector<int>{4});
    Group->SetItemIndex(-1);
    // Clearing the check returns the tab stop to the first button.
    EXPECT_EQ(TabStops(Buttons()), std::vector<int>{0});
}

} // namespace

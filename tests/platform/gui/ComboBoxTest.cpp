/*
 * Tests TComboBox placed on a form by ControlOnForm. The box is a non-editable drop-down whose
 * Items and ItemIndex stay in step with the QComboBox it wraps. Each entry can have a description,
 * escaped the way PrintableText escapes text, which is shown after a dash in the open list and as
 * a plain-text tool tip. The tests also check the open list's width and middle elision on screen,
 * and that OnChange fires only for choices the user makes. ToolTipOver and ToolTipText find and
 * read the tool tip shown over a row of the open list.
 */
#include "platform/gui/ComboBox.h"
#include "platform/gui/Forms.h"

#include "ControlOnForm.h"
#include "GuiUser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testing_support::ToolTipOver;
using testing_support::ToolTipText;

namespace {

class ComboBox : public ControlOnForm<TComboBox> {
protected:
    // The box is narrow, so a description must widen the open list beyond the box.
    ComboBox() { Box->SetBounds(10, 10, 145, 21); }

    // The cast relies on the wrapped widget being a QComboBox.
    QComboBox* Widget() const { return static_cast<QComboBox*>(Box->Widget()); }

    // Reads through Items(), whose indexing is bounds-checked.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        for (int i = 0; i < Box->Items().Count(); ++i)
            entries.push_back(Box->Items()[i]);
        return entries;
    }

    TComboBox* const Box = Placed;
};

TEST_F(ComboBox, IsADropDownListWithoutTyping)
{
    EXPECT_FALSE(Widget()->isEditable());
    EXPECT_EQ(Box->ItemIndex(), -1);
    EXPECT_EQ(Box->Text(), "");
}

TEST_F(ComboBox, ChangingTheEntriesKeepsTheSelectionAsItWas)
{
    Box->Items().Add("COM1");
    Box->Items().Add("COM2");
    // Adding entries selects nothing.
    EXPECT_EQ(Box->ItemIndex(), -1) << "adding selects nothing";
    Box->SetItemIndex(1);
    Box->Items().Add("COM3");
    // An entry added after the selection leaves the selected index at 1.
    EXPECT_EQ(Box->ItemIndex(), 1);
    EXPECT_EQ(Box->Text(), "COM2");

    TStringList list;
    for (const char* name : {"COM7", "com7", "COM10"})
        list.Add(name);
    Box->Items().Assign(list);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"COM7", "com7", "COM10"}));
    // Assign replaces the entries and drops the selection.
    EXPECT_EQ(Box->ItemIndex(), -1) << "new entries, no selection";
    Box->SetItemIndex(5);
    // An index past the end selects nothing instead of raising.
    EXPECT_EQ(Box->ItemIndex(), -1);
    EXPECT_EQ(Box->Text(), "");
    Box->SetItemIndex(2);
    Box->Items().Clear();
    // Clearing the entries drops the selection too.
    EXPECT_EQ(Box->ItemIndex(), -1);
    EXPECT_EQ(Box->Items().Count(), 0);
    EXPECT_THROW(Box->Items()[0], EStringListError);
}

TEST_F(ComboBox, IndexOfFindsTheExactTextWithoutRegardToCase)
{
    for (const char* name : {"COM1", "COM12", "gps"})
        Box->Items().Add(name);
    // Only whole entries match; case is ignored, and prefixes and longer texts give -1.
    EXPECT_EQ(Box->Items().IndexOf("com12"), 1);
    EXPECT_EQ(Box->Items().IndexOf("GPS"), 2);
    EXPECT_EQ(Box->Items().IndexOf("COM"), -1);
    EXPECT_EQ(Box->Items().IndexOf("COM123"), -1);
}

TEST_F(ComboBox, ShowsDescriptionsBesideTheEntriesAndAsToolTips)
{
    Box->Items().Add("COM7");
    Box->Items().Add("COM65");
    Box->SetItemDescription(1, "/dev/ttyACM0, u-blox GNSS receiver");
    Box->SetItemIndex(1);

    // Text and currentText stay the bare name. Only the list text joins the name, a spaced dash
    // and the description; entry 0 has no description and shows the name alone.
    EXPECT_EQ(Box->Text(), "COM65") << "the entry itself stays the bare name";
    EXPECT_EQ(Widget()->currentText(), "COM65");
    EXPECT_EQ(Box->ItemListText(0), "COM7");
    EXPECT_EQ(Box->ItemListText(1), "COM65 \u2014 /dev/ttyACM0, u-blox GNSS receiver");
    EXPECT_EQ(Box->ItemDescription(1), "/dev/ttyACM0, u-blox GNSS receiver");

    Form.Show();
    Widget()->showPopup();
    QAbstractItemView* list = Widget()->view();
    ASSERT_TRUE(list->isVisible());
    const QLabel* tip = ToolTipOver(Box, 1);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(ToolTipText(*tip), Box->ItemListText(1));
    QToolTip::hideText();
    // The width of the longest row in the list's font; both the viewport and the column's size
    // hint must reach it.
    const int textWidth = QFontMetrics(list->font()).horizontalAdvance(QString::fromStdString(Box->ItemListText(1)));
    EXPECT_GE(list->viewport()->width(), textWidth) << "the open list is wide enough for the description";
    EXPECT_GE(list->sizeHintForColumn(0), textWidth);
    Widget()->hidePopup();
}

TEST_F(ComboBox, ShowsDescriptionsWithControlAndFormatCharactersEscaped)
{
    Box->Items().Add("COM7");
    Box->SetItemDescription(0, "/dev/pts/3\n\x1b[2J\u202Etxt.exe \u00DC-blox");
    const std::string shown = "/dev/pts/3\\x0A\\x1B[2J\\u202Etxt.exe \u00DC-blox";
    // The description is escaped when it is stored: ItemDescription already returns the escaped
    // form.
    EXPECT_EQ(Box->ItemDescription(0), shown);
    EXPECT_EQ(Box->ItemListText(0), "COM7 \u2014 " + shown);
    Form.Show();
    Widget()->showPopup();
    const QLabel* tip = ToolTipOver(Box, 0);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(ToolTipText(*tip), "COM7 \u2014 " + shown);
    QToolTip::hideText();
    Widget()->hidePopup();
}

// A USB product string is the device's to choose: in the tool tip it is text, not
// markup that could break lines, change fonts or hide what follows.
TEST_F(ComboBox, ToolTipsShowMarkupAsText)
{
    const std::vector<std::string> descriptions = {
        "/dev/ttyACM0, u-blox<br>/dev/ttyUSB9 &lt;<b>bold</b><span style=\"font-size:1px\">hidden</span>",
        "<p>/dev/pts/3</p>", "<qt>a &amp; b", "/dev/ttyS0 & /dev/ttyS1  <i>", "\"quoted\" 'too'"};
    for (const std::string& description : descriptions)
        Box->SetItemDescription(Box->Items().Add("COM7"), description);
    Form.Show();
    Widget()->showPopup();
    for (int row = 0; row < Box->Items().Count(); ++row) {
        SCOPED_TRACE(descriptions[static_cast<std::size_t>(row)]);
        const QLabel* tip = ToolTipOver(Box, row);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(ToolTipText(*tip), "COM7 \u2014 " + descriptions[static_cast<std::size_t>(row)]);
        QToolTip::hideText();
    }
    Widget()->hidePopup();
}

// A link's target can be thousands of characters long: the open list stays on the
// screen, shows the description's start and end, and the tool tip holds all of it.
TEST_F(ComboBox, TheOpenListIsNoWiderThanTheScreenAndElidesInTheMiddle)
{
    const std::string description = "/dev/serial/by-id/" + std::string(3000, 'x') + "-port0";
    Box->Items().Add("COM7");
    Box->Items().Add("COM8");
    Box->SetItemDescription(0, description);
    Box->SetItemDescription(1, "/dev/pts/8");
    Form.Show();
    Widget()->showPopup();
    QAbstractItemView* list = Widget()->view();
    ASSERT_TRUE(list->isVisible());
    const QRect screen = Widget()->screen()->availableGeometry();
    // The popup window must fit inside the screen's available area, not just be narrower than it.
    EXPECT_LE(list->window()->width(), screen.width());
    EXPECT_TRUE(screen.contains(list->window()->geometry())) << "on the screen, not beside it";
    const QModelIndex longest = list->model()->index(0, 0);
    // The longest row fits inside the viewport, so it is elided in the middle, keeping start and
    // end, rather than scrolled.
    EXPECT_LE(list->visualRect(longest).width(), list->viewport()->width()) << "elided, not scrolled";
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    const QLabel* tip = ToolTipOver(Box, 0);
    ASSERT_NE(tip, nullptr);
    // The tool tip still holds the whole description.
    EXPECT_EQ(ToolTipText(*tip), "COM7 \u2014 " + description);
    QToolTip::hideText();
    Widget()->hidePopup();
}

// A word longer than the screen is wide, as a link's target can be, or text without a
// space: the tool tip breaks it, inside the word too, and stays within the screen's
// width, whole.
TEST_F(ComboBox, ALongToolTipIsBrokenIntoLinesThatFitTheScreen)
{
    std::string wide;
    for (int i = 0; i < 1000; ++i)
        wide += "\u6F22";
    // Three shapes of text: one long ASCII run, a run of a thousand copies of one wide CJK
    // character, and a long run followed by ordinary words.
    const std::vector<std::string> descriptions = {"/dev/serial/by-id/START-" + std::string(5000, 'x') + "-END",
                                                   "/dev/" + wide + "/ttyUSB0",
                                                   "/dev/by path/" + std::string(3000, 'y') + " and words after it"};
    for (const std::string& description : descriptions)
        Box->SetItemDescription(Box->Items().Add("COM7"), description);
    Form.Show();
    Widget()->showPopup();
    const QRect screen = Widget()->screen()->availableGeometry();
    for (int row = 0; row < Box->Items().Count(); ++row) {
        SCOPED_TRACE(row);
        const QLabel* tip = ToolTipOver(Box, row);
        ASSERT_NE(tip, nullptr);
        EXPECT_LE(tip->width(), screen.width());
        EXPECT_GE(tip->x(), screen.left());
        // Checked on both edges, so a tip cannot fit by width alone while lying partly off screen.
        EXPECT_LE(tip->x() + tip->width(), screen.left() + screen.width()) << "across the screen, not beside it";
        EXPECT_EQ(ToolTipText(*tip), "COM7 \u2014 " + descriptions[static_cast<std::size_t>(row)]) << "whole";
        QToolTip::hideText();
    }
    Widget()->hidePopup();
}

TEST_F(ComboBox, OnChangeFiresWhenTheUserChoosesNotWhenTheProgramSelects)
{
    for (const char* rate : {"user", "110", "300"})
        Box->Items().Add(rate);
    std::vector<int> changes;
    Box->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Box);
        changes.push_back(Box->ItemIndex());
    };
    Box->SetItemIndex(0);
    // Selecting from the program does not fire OnChange.
    EXPECT_TRUE(changes.empty());
    Form.Show();
    QTest::keyClick(Widget(), Qt::Key_Down);
    QTest::keyClick(Widget(), Qt::Key_Down);
    // Each Down key moves the selection, and each move fires once, with the box as Sender.
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
}

} // namespace

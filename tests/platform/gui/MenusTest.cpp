// Popup menus on real widgets: the right button brings them up, an item's click runs
// its handler, and a menu that goes is forgotten by its control.
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/core/Exceptions.h"

#include "TestSupport.h"
#include "UserMouse.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Each test gets a form holding one button and a popup menu of two items. The form owns the button
// and the menu; the menu owns its items. The form is shown and exposed before the test body runs,
// so real mouse events reach the button.
class PopupMenu : public testing::Test {
protected:
    PopupMenu()
    {
        Button = new TButton(&Form);
        Button->SetParent(&Form);
        Button->SetBounds(10, 10, 100, 40);
        Menu = new TPopupMenu(&Form);
        First = new TMenuItem(Menu);
        First->SetCaption("First");
        Second = new TMenuItem(Menu);
        Second->SetCaption("Second");
        Form.Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.Widget()));
    }

    // The menu shown at the moment, if any.
    static QMenu* ShownMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    static void Choose(QMenu* Shown, TMenuItem* Item)
    {
        // Picks through the shown QMenu using the Qt action behind the item, as a user's choice
        // would.
        UserChoosesItem(Shown, Item->Action());
    }

    TForm Form{nullptr};
    TButton* Button = nullptr;
    TPopupMenu* Menu = nullptr;
    TMenuItem* First = nullptr;
    TMenuItem* Second = nullptr;
};

TEST_F(PopupMenu, TheRightButtonBringsItUpAndAnItemRunsItsClick)
{
    Button->SetPopupMenu(Menu);
    std::vector<std::string> events;
    Menu->OnPopup = [&](TObject* Sender) {
        // Records whether OnPopup got the menu as Sender and the button as the popup component. It
        // then disables First, so choosing First later must do nothing.
        events.push_back(Sender == Menu && Menu->PopupComponent() == Button ? "popup for the button" : "popup");
        First->SetEnabled(false);
    };
    First->OnClick = [&](TObject*) { events.push_back("first"); };
    Second->OnClick = [&](TObject* Sender) { events.push_back(Sender == Second ? "second" : "?"); };

    UserRightClicks(Button->Widget());
    QMenu* shown = ShownMenu();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->actions().size(), 2);
    EXPECT_EQ(shown->actions()[0]->text(), "First");
    EXPECT_EQ(shown->actions()[1]->text(), "Second");
    Choose(shown, First); // disabled by OnPopup: nothing happens
    Choose(shown, Second);
    // Only the second choice reaches a handler, and the popup event comes before it.
    EXPECT_EQ(events, (std::vector<std::string>{"popup for the button", "second"}));
    // Choosing an item also closes the menu.
    EXPECT_EQ(ShownMenu(), nullptr);
}

// A check mark the user turns over by choosing the item, when the item says so.
TEST_F(PopupMenu, AutoCheckTurnsTheMarkOverBeforeTheClickRuns)
{
    Button->SetPopupMenu(Menu);
    First->SetAutoCheck(true);
    // Both items carry a mark, but only First turns it over when chosen, because only First has
    // AutoCheck.
    First->SetChecked(true);
    Second->SetChecked(true);
    std::vector<bool> seen;
    First->OnClick = [&](TObject*) { seen.push_back(First->Checked()); };
    Second->OnClick = [&](TObject*) { seen.push_back(Second->Checked()); };
    UserRightClicks(Button->Widget());
    Choose(ShownMenu(), First);
    UserRightClicks(Button->Widget());
    Choose(ShownMenu(), Second);
    // A click from code also turns First's mark over. The user's choice left it false, so Click
    // sets it true before OnClick reads it.
    First->Click();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
    // AutoCheck is carried through to the Qt action as checkability.
    EXPECT_TRUE(First->Action()->isCheckable());
}

TEST_F(PopupMenu, AControlWithoutOneShowsNone)
{
    // A button never given a menu shows none.
    UserRightClicks(Button->Widget());
    EXPECT_EQ(ShownMenu(), nullptr);
    Button->SetPopupMenu(Menu);
    // Setting nullptr after a menu takes the menu away again.
    Button->SetPopupMenu(nullptr);
    UserRightClicks(Button->Widget());
    EXPECT_EQ(ShownMenu(), nullptr);
}

TEST_F(PopupMenu, AnExceptionInAClickGoesToTheCentralHandler)
{
    // The recorder collects what reaches the central exception handler while it lives.
    ExceptionRecorder recorder;
    First->OnClick = [](TObject*) { throw Exception("click failed"); };
    // A click from code, outside any event loop, still hands the exception to the handler instead
    // of letting it escape.
    First->Click();
    EXPECT_EQ(recorder.Messages(), (std::vector<std::string>{"click failed"}));
    // The entry names the item whose click failed as the sender.
    EXPECT_EQ(recorder.Entries()[0].Sender, First);
}

TEST_F(PopupMenu, AMenuThatGoesIsForgottenByItsControlAndAControlByItsMenu)
{
    Button->SetPopupMenu(Menu);
    Menu->SetPopupComponent(Button);
    // Both links were set, so deleting the button must clear the menu's reference to it.
    delete Button;
    EXPECT_EQ(Menu->PopupComponent(), nullptr);

    // A menu of another owner tells the control through its free notification.
    auto* other = new TButton(&Form);
    other->SetParent(&Form);
    // This menu has no owner, so only the free notification can tell the button that it is gone.
    auto elsewhere = std::make_unique<TPopupMenu>(nullptr);
    other->SetPopupMenu(elsewhere.get());
    elsewhere.reset();
    EXPECT_EQ(other->PopupMenu(), nullptr);
    // A right click after that must not reach the freed menu.
    UserRightClicks(other->Widget());
    EXPECT_EQ(ShownMenu(), nullptr);
}

TEST_F(PopupMenu, AnItemThatGoesLeavesTheMenu)
{
    // Deleting an item removes it from the menu's list and removes its action from the Qt menu.
    delete First;
    ASSERT_EQ(Menu->Count(), 1);
    EXPECT_EQ(Menu->Items(0), Second);
    EXPECT_EQ(Menu->Menu()->actions().size(), 1);
}

} // namespace

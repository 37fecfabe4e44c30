#pragma once

#include "terminal/VaTerminal.h"

#include "TestSupport.h"
#include "UserMouse.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

// What a user does with the main window's pane in the tests, and what they see there.
namespace testing_support {

// Waits for Condition while the window lives: port work and Qt's events both run.
inline bool WaitWithEvents(const std::function<bool()>& Condition,
                           std::chrono::milliseconds Timeout = std::chrono::seconds(120))
{
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return Condition();
    }, Timeout);
}

// The text of the pane's logical line Y, without trailing blanks.
inline std::string PaneLine(TVaTerminal& Terminal, int Y)
{
    std::string row;
    for (const TVaTerminalChar& cell : Terminal.Buffer().GetLine(Y))
        row += cell.Ch;
    row.erase(row.find_last_not_of(std::string(" \0", 2)) + 1);
    return row;
}

// The screen's rows, top to bottom, each ended by "\n".
inline std::string PaneScreen(TVaTerminal& Terminal)
{
    std::string text;
    for (int y = Terminal.Rows() - 1; y >= 0; --y)
        text += PaneLine(Terminal, y) + "\n";
    return text;
}

// Makes Window active and clicks into its pane, which then has the focus.
inline void ClickIntoPane(QWidget* Window, TVaTerminal& Terminal)
{
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    QTest::mouseClick(Terminal.Widget(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Terminal.Focused(); }));
}

// Right-clicks the pane: the menu that comes up.
inline QMenu* OpenPaneMenu(TVaTerminal& Terminal)
{
    UserRightClicks(Terminal.Widget());
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Right-clicks the pane and chooses the item with this text.
inline void ChooseFromPaneMenu(TVaTerminal& Terminal, const QString& Text)
{
    QMenu* menu = OpenPaneMenu(Terminal);
    ASSERT_NE(menu, nullptr) << "no context menu";
    for (QAction* action : menu->actions()) {
        if (action->text() == Text) {
            ASSERT_TRUE(action->isEnabled()) << Text.toStdString();
            UserChoosesItem(menu, action);
            return;
        }
    }
    FAIL() << "no item " << Text.toStdString();
}

} // namespace testing_support

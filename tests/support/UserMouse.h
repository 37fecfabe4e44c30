#pragma once

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Mouse clicks that go through the window system, as a user's do: Qt then makes every
// event a real click brings, the context-menu request after a right press among them.
namespace testing_support {

inline void UserClicksAt(QWidget* Widget, Qt::MouseButton Button, QPoint At)
{
    QWidget* window = Widget->window();
    QTest::mouseClick(window->windowHandle(), Button, {}, Widget->mapTo(window, At));
}

inline void UserRightClicks(QWidget* Widget)
{
    UserClicksAt(Widget, Qt::RightButton, Widget->rect().center());
}

inline void UserChoosesItem(QMenu* Menu, QAction* Item)
{
    UserClicksAt(Menu, Qt::LeftButton, Menu->actionGeometry(Item).center());
}

} // namespace testing_support

#pragma once

#include "Input.h"
#include "platform/core/Classes.h"

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QMenu;

// A key with its shift state, as a menu item shows it: the virtual-key code in the low
// byte, the shift keys as flags above it. 0 is none.
using TShortCut = std::uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(std::uint16_t Key, TShiftState Shift);
// The key's name as menus show it ("Shift+End", "Pause"); empty for none.
std::string ShortCutToText(TShortCut Value);

// One command of a menu. An item owned by a popup menu is shown in it, in the order
// of creation.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    bool Enabled() const;
    void SetEnabled(bool Value);
    // The key shown beside the caption. Choosing the item with it works while the menu
    // is up; the control the menu belongs to answers the key otherwise.
    TShortCut ShortCut() const noexcept { return FShortCut; }
    void SetShortCut(TShortCut Value);
    // A check mark beside the caption.
    bool Checked() const;
    void SetChecked(bool Value);
    // Whether choosing the item turns its check mark over before OnClick runs.
    bool AutoCheck() const noexcept { return FAutoCheck; }
    void SetAutoCheck(bool Value);

    // Runs OnClick as the user's choice does (turning the check mark over first with
    // AutoCheck); an exception goes to the central handler.
    void Click();

    QAction* Action() const noexcept { return FAction.get(); }

    TNotifyEvent OnClick;

private:
    void DoClick();

    std::unique_ptr<QAction> FAction;
    TShortCut FShortCut = 0;
    bool FAutoCheck = false;
};

// A menu that comes up where the user clicks a control with the right button
// (TControl::SetPopupMenu), or wherever Popup puts it.
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    int Count() const noexcept { return ComponentCount(); }
    TMenuItem* Items(int Index) const;

    // The control the menu came up for last; nil when it was popped up directly.
    TComponent* PopupComponent() const noexcept { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);

    // Fires OnPopup, then shows the menu with its top left corner at the screen point
    // (X, Y). Returns at once: a chosen item runs its OnClick from the event loop.
    void Popup(int X, int Y);

    QMenu* Menu() const noexcept { return FMenu.get(); }

    // Runs before the menu shows: the place to enable or disable items.
    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<QMenu> FMenu;
    TComponent* FPopupComponent = nullptr;
};

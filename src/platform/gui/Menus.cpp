/*
 * Wraps Qt actions and menus as menu items and popup menus. Each TMenuItem owns a QAction that
 * holds its caption, enabled state, check mark and shortcut, and adds it to the QMenu of a popup
 * menu that owns it. The user's choice (the action's triggered signal) and Click both end in
 * DoClick, which sends an exception from OnClick to the central handler. A popup menu records the
 * component it came up for and clears that pointer through free notification when the component is
 * destroyed.
 */
#include "Menus.h"

#include "VirtualKeys.h"
#include "platform/core/ExceptionHandler.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

// The low byte goes through QtKeyOf and each flag adds its Qt modifier: scShift | 0x23 becomes
// QtKeyOf(0x23) | Qt::SHIFT.
QKeySequence KeySequenceOf(TShortCut Value)
{
    // 0 gives an empty sequence: the action has no shortcut and ShortCutToText returns an empty
    // string.
    if (Value == 0)
        return {};
    int key = QtKeyOf(static_cast<std::uint16_t>(Value & 0xFF));
    if (Value & scShift)
        key |= Qt::SHIFT;
    if (Value & scCtrl)
        key |= Qt::CTRL;
    if (Value & scAlt)
        key |= Qt::ALT;
    return QKeySequence(key);
}

} // namespace

TShortCut ShortCut(std::uint16_t Key, TShiftState Shift)
{
    // Masking to the low byte keeps the key code clear of the flag bits at 0x2000 and above.
    TShortCut value = Key & 0xFF;
    if (Shift.Contains(ssShift))
        value |= scShift;
    if (Shift.Contains(ssCtrl))
        value |= scCtrl;
    if (Shift.Contains(ssAlt))
        value |= scAlt;
    return value;
}

std::string ShortCutToText(TShortCut Value)
{
    return KeySequenceOf(Value).toString(QKeySequence::NativeText).toStdString();
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FAction(std::make_unique<QAction>())
{
    // The lambda captures this; the connection belongs to the action, which the item owns, so it
    // goes when the item does.
    QObject::connect(FAction.get(), &QAction::triggered, [this](bool Checked) {
        // Qt turns a checkable action's mark over by itself; only AutoCheck may.
        if (!FAutoCheck && FAction->isCheckable())
            FAction->setChecked(!Checked);
        DoClick();
    });
    // Only a popup menu owner shows the item; an item of any other owner appears in no menu unless
    // its Action is added somewhere.
    if (auto* menu = dynamic_cast<TPopupMenu*>(AOwner))
        menu->Menu()->addAction(FAction.get());
}

// Deleting the action takes it out of every menu that shows it.
TMenuItem::~TMenuItem() = default;

std::string TMenuItem::Caption() const
{
    return FAction->text().toStdString();
}

void TMenuItem::SetCaption(const std::string& Value)
{
    FAction->setText(QString::fromStdString(Value));
}

bool TMenuItem::Enabled() const
{
    return FAction->isEnabled();
}

void TMenuItem::SetEnabled(bool Value)
{
    FAction->setEnabled(Value);
}

void TMenuItem::SetShortCut(TShortCut Value)
{
    FShortCut = Value;
    FAction->setShortcut(KeySequenceOf(Value));
    // Context menus on some desktops hide shortcuts unless asked.
    FAction->setShortcutVisibleInContextMenu(true);
}

bool TMenuItem::Checked() const
{
    return FAction->isChecked();
}

void TMenuItem::SetChecked(bool Value)
{
    // Qt shows a mark only on a checkable action.
    FAction->setCheckable(Value || FAutoCheck);
    // Checkable stays on while AutoCheck is set, even when the item is unchecked, so that Qt's own
    // flip on triggered can work.
    FAction->setChecked(Value);
}

void TMenuItem::SetAutoCheck(bool Value)
{
    FAutoCheck = Value;
    // A checked item stays checkable without AutoCheck, or its mark would vanish.
    FAction->setCheckable(Value || FAction->isChecked());
}

void TMenuItem::Click()
{
    // A direct call does not pass through triggered, so Qt flips nothing and the mark is turned
    // over here instead.
    if (FAutoCheck)
        SetChecked(!Checked());
    DoClick();
}

void TMenuItem::DoClick()
{
    if (!OnClick)
        return;
    try {
        OnClick(this);
    } catch (...) {
        platform::HandleException(this);
    }
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FMenu(std::make_unique<QMenu>()) {}

TPopupMenu::~TPopupMenu()
{
    Destroying();
    // The items go while the menu that shows them is still whole.
    DestroyComponents();
}

TMenuItem* TPopupMenu::Items(int Index) const
{
    // The cast assumes that every component the menu owns is a TMenuItem.
    return static_cast<TMenuItem*>(Components(Index));
}

void TPopupMenu::SetPopupComponent(TComponent* Value)
{
    // The old component's notification is dropped first, so only the current one can clear
    // FPopupComponent.
    if (FPopupComponent)
        FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TPopupMenu::Popup(int X, int Y)
{
    if (OnPopup) {
        try {
            OnPopup(this);
        } catch (...) {
            platform::HandleException(this);
            // An OnPopup that throws keeps the menu from showing.
            return;
        }
    }
    FMenu->popup(QPoint(X, Y));
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    // Clearing the pointer when its component is destroyed keeps PopupComponent from returning a
    // dangling pointer.
    if (Operation == opRemove && AComponent && AComponent == FPopupComponent)
        FPopupComponent = nullptr;
    TComponent::Notification(AComponent, Operation);
}

#include "Menus.h"

#include "platform/core/ExceptionHandler.h"

#include <QAction>
#include <QMenu>

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FAction(std::make_unique<QAction>())
{
    QObject::connect(FAction.get(), &QAction::triggered, [this](bool Checked) {
        // Qt turns a checkable action's mark over by itself; only AutoCheck may.
        if (!FAutoCheck && FAction->isCheckable())
            FAction->setChecked(!Checked);
        DoClick();
    });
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

bool TMenuItem::Checked() const
{
    return FAction->isChecked();
}

void TMenuItem::SetChecked(bool Value)
{
    // Qt shows a mark only on a checkable action.
    FAction->setCheckable(Value || FAutoCheck);
    FAction->setChecked(Value);
}

void TMenuItem::SetAutoCheck(bool Value)
{
    FAutoCheck = Value;
    FAction->setCheckable(Value || FAction->isChecked());
}

void TMenuItem::Click()
{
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
    return static_cast<TMenuItem*>(Components(Index));
}

void TPopupMenu::SetPopupComponent(TComponent* Value)
{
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
            return;
        }
    }
    FMenu->popup(QPoint(X, Y));
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent && AComponent == FPopupComponent)
        FPopupComponent = nullptr;
    TComponent::Notification(AComponent, Operation);
}

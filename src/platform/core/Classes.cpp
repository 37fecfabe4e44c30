/*
 * Implements the ownership and notification rules of TPersistent and TComponent. Assign hands the
 * copy to the source's AssignTo, so either of the two classes may know the other. Each component
 * keeps the components it owns and a two-way list of free-notification partners. Insertion,
 * removal and destruction all report through Notification, which the base passes down to the owned
 * components.
 */
#include "Classes.h"

#include "Exceptions.h"

#include <algorithm>

void TPersistent::Assign(const TPersistent* Source)
{
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) const
{
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + Dest->ClassName());
}

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Marks the whole owned subtree first, so components deleted below can tell through
    // HasState(csDestroying) that their owner is going.
    Destroying();
    // Whoever asked to hear of this component's removal hears of it now, while it is
    // still whole enough to be compared by address.
    while (!FFreeNotifies.empty()) {
        TComponent* subscriber = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        subscriber->Notification(this, opRemove);
        // Erased here as well, since an overriding Notification may skip the base call that would
        // unlink it.
        auto& theirs = subscriber->FFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    }
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::SetDesigning(bool Value)
{
    if (Value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~csDesigning;
    for (TComponent* child : FComponents)
        child->SetDesigning(Value);
}

void TComponent::BeginLoading()
{
    FComponentState |= csLoading;
}

void TComponent::Loaded()
{
    FComponentState &= ~csLoading;
}

// The link is made on both sides, skipping duplicates, so whichever of the two is destroyed first
// tells the other. Null and self are ignored.
void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    auto& theirs = AComponent->FFreeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end())
        theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    RemoveNotification(AComponent);
    if (AComponent)
        AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent)
{
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->FOwner == this)
        return;
    // A component owned elsewhere is removed there first, with that owner's opRemove notices.
    // Inserting it again into its own owner does nothing.
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->FOwner != this)
        return;
    // Notified before the erase, so the owned components, AComponent among them, still hear of it.
    Notification(AComponent, opRemove);
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent), FComponents.end());
    AComponent->FOwner = nullptr;
}

void TComponent::Destroying()
{
    if (HasState(csDestroying))
        return;
    FComponentState |= csDestroying;
    for (TComponent* child : FComponents)
        child->Destroying();
}

void TComponent::DestroyComponents()
{
    // RemoveComponent clears the child's owner before the delete, so the child's destructor does
    // not call back into this list.
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        RemoveComponent(last);
        delete last;
    }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // A handler may remove components while we walk; re-check the bound each step.
    for (std::size_t i = FComponents.size(); i-- > 0;) {
        if (i < FComponents.size())
            FComponents[i]->Notification(AComponent, Operation);
    }
}

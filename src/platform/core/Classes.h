#pragma once

#include "Object.h"

#include <functional>
#include <string>
#include <vector>

// An event: a callable given the sending object.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Base of objects whose values can be copied from another object of their kind.
class TPersistent : public TObject {
public:
    // Copies Source's values into this object. The base knows no values: it raises
    // EConvertError ("Cannot assign a TX to a TY"), as does any class that does not
    // know Source's class.
    virtual void Assign(const TPersistent* Source);

protected:
    // Lets a class copy itself into a destination of a class it knows; the base
    // raises the assignment error.
    virtual void AssignTo(TPersistent* Dest) const;
};

enum TOperation { opInsert, opRemove };

using TComponentState = unsigned;
inline constexpr TComponentState csLoading = 1u << 0;
inline constexpr TComponentState csDestroying = 1u << 1;
inline constexpr TComponentState csDesigning = 1u << 2;

// A component belongs to its owner, which destroys it; components that refer to each
// other learn of each other's removal through Notification.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return FOwner; }
    int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)); }

    const std::string& Name() const noexcept { return FName; }
    void SetName(std::string Value) { FName = std::move(Value); }

    TComponentState ComponentState() const noexcept { return FComponentState; }
    bool HasState(TComponentState Flags) const noexcept { return (FComponentState & Flags) != 0; }

    // Design mode as a form designer would set it; the running program never does.
    void SetDesigning(bool Value);
    // Marks the component and its owned components as being read from a stored form;
    // Loaded ends it.
    void BeginLoading();
    // Called once after the stored properties have been read and references resolved.
    virtual void Loaded();

    // AComponent will tell this component (Notification opRemove) when it goes.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);

    // Sets csDestroying on this component and everything it owns. Destructors of
    // classes that must know they are going call it first.
    void Destroying();
    // Destroys the owned components, last one first.
    void DestroyComponents();

    // Runs Notification on this component, as the platform does; public for owners.
    void Notify(TComponent* AComponent, TOperation Operation) { Notification(AComponent, Operation); }

protected:
    // Tells this component that AComponent was inserted or is being removed. The base
    // forgets its free-notification link and passes the notice on to the owned
    // components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState = 0;
};

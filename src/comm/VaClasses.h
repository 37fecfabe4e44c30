#pragma once

#include "platform/core/Classes.h"


// Settings base: changes between BeginUpdate and the matching EndUpdate end in one
// OnChange, at the outermost EndUpdate (also when nothing changed).
class TVaPersistent : public TPersistent {
public:
    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate();

    TNotifyEvent OnChange;

protected:
    void Changed();

private:
    int FUpdateCount = 0;
};

// The component base of the serial components.
class TVaComponent : public TComponent {
public:
    using TComponent::TComponent;
};

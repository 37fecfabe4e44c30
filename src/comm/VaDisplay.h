#pragma once

#include "controls/VaControls.h"

// A status display a port refreshes at every event. Abstract: a concrete display
// overrides UpdateDisplay, which receives the port.
class TVaDisplay : public TVaGraphicControl {
public:
    using TVaGraphicControl::TVaGraphicControl;
    // Raises EAbstractError unless a display overrides it.
    virtual void UpdateDisplay(TComponent* AOwner);
};

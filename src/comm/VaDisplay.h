#pragma once

#include "controls/VaControls.h"

#include <cstdint>

// A status display a port refreshes at every event. Abstract: a concrete display
// overrides UpdateDisplay, which receives the port.
class TVaDisplay : public TVaGraphicControl {
public:
    using TVaGraphicControl::TVaGraphicControl;
    // Raises EAbstractError unless a display overrides it.
    virtual void UpdateDisplay(TComponent* AOwner);

    // What the port tells its display besides UpdateDisplay, which comes before an
    // event is handled and so cannot say what it brought. Each does nothing here.
    // They arrive where the port handles its events (the main thread unless the
    // port's SyncThreads is False); opening and closing where Open and Close run.
    //
    // The port has opened (its threads run) or closed.
    virtual void PortOpened(TComponent* /*AOwner*/) {}
    virtual void PortClosed(TComponent* /*AOwner*/) {}
    // The port has read the data an event announced (EV_RXCHAR), or is handling
    // other events (EV_ bits), the write thread's reports among them; before the
    // port's clients and event handlers hear of them.
    virtual void PortEvents(TComponent* /*AOwner*/, int /*EventMask*/) {}
    // A handling step found line errors (CE_ bits); before OnError reports them.
    virtual void PortLineErrors(TComponent* /*AOwner*/, std::uint32_t /*Errors*/) {}
    // The port's device has gone (it hung up, or writes keep failing); once per
    // opening, before OnDeviceGone. The port stays open until it is closed.
    virtual void PortDeviceGone(TComponent* /*AOwner*/) {}
    // A setting changed on the open port and its line settings were written again:
    // DTR and RTS are now as the flow control says. Where the setter runs.
    virtual void PortSettingsChanged(TComponent* /*AOwner*/) {}
};

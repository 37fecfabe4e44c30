#pragma once

class PortKeeper;
class TVaComm;

// The port as the user opens and closes it from the window ("COM Select", the
// context menu, the start): the one place that tells the user why an open failed.
class PortControl {
public:
    PortControl(TVaComm& Port, PortKeeper& Keeper) : FPort(Port), FKeeper(Keeper) {}

    // Opens the port. A failure shows the "Could not open COM-Port" box with the
    // reason in its details, and the reason on standard error; the port stays closed.
    // Returns whether it opened.
    bool Open();
    // Closes the port when it is open and ends a wait for its device to come back;
    // what OnClose raises goes on to the caller. The next Open is watched again as
    // "Reconnect automatically" says.
    void Close();

private:
    TVaComm& FPort;
    PortKeeper& FKeeper;
};

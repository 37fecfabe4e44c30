#pragma once

class TVaComm;

// The port as the user opens and closes it from the window ("COM Select", the
// context menu, the start): the one place that tells the user why an open failed.
class PortControl {
public:
    explicit PortControl(TVaComm& Port) : FPort(Port) {}

    // Opens the port. A failure shows the "Could not open COM-Port" box with the
    // reason in its details, and the reason on standard error; the port stays closed.
    // Returns whether it opened.
    bool Open();
    // Closes the port when it is open; what OnClose raises goes on to the caller.
    void Close();

private:
    TVaComm& FPort;
};

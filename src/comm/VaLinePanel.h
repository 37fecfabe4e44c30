#pragma once

#include "VaDisplay.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class TVaCustomComm;

// What the line panel shows.
struct TVaLineState {
    bool Open = false;       // the port is open
    bool ModemLines = false; // its device answered for its modem lines
    bool Cts = false;
    bool Dsr = false;
    bool Ring = false;
    bool Dcd = false;
    bool Dtr = false;
    bool Rts = false;
    bool DtrOwned = false;   // the flow control drives the line, not the user
    bool RtsOwned = false;
    bool BreakHeld = false;  // the user holds the line in the break state
    bool DeviceGone = false; // the device went away; shown until the port opens again
    std::uint64_t Received = 0;
    std::uint64_t Sent = 0;
    std::uint64_t FramingErrors = 0;
    std::uint64_t ParityErrors = 0;
    std::uint64_t Overruns = 0;
    std::uint64_t Breaks = 0;
    bool operator==(const TVaLineState&) const = default;
};

// The parts of the panel, each in a place of its own.
enum class TVaLinePart { None, Cts, Dsr, Ring, Dcd, Dtr, Rts, Break, Received, Sent, Framing, Parity, Overruns, Breaks };

// The port's lines at a glance: CTS, DSR, RI and DCD as lamps; DTR and RTS as lamps
// a click switches; a Break button held while pressed; the bytes received and sent
// and the line errors counted. It is the port's Display and changes only when the
// port tells it of something, so an idle port costs it nothing.
class TVaLinePanel : public TVaDisplay {
public:
    explicit TVaLinePanel(TComponent* AOwner);
    ~TVaLinePanel() override;

    // The port shown. The panel becomes its Display.
    TVaCustomComm* Comm() const noexcept { return FComm; }
    void SetComm(TVaCustomComm* Value);

    TVaLineState State() const;
    // Counts from zero again: bytes and errors.
    void ResetCounters();

    // Where a part is, at the panel's size; PartAt is None between parts.
    TVaRect PartRect(TVaLinePart Part) const;
    TVaLinePart PartAt(int X, int Y) const;

    // Switches DTR or RTS, as a click on its lamp does. Does nothing while the port
    // is closed or its device has no modem lines; where the flow control drives the
    // line it shows why instead. A failure of the port raises.
    void SwitchLine(TVaLinePart Line);

    void UpdateDisplay(TComponent* AOwner) override;
    void PortOpened(TComponent* AOwner) override;
    void PortClosed(TComponent* AOwner) override;
    void PortEvents(TComponent* AOwner, int EventMask) override;
    void PortLineErrors(TComponent* AOwner, std::uint32_t Errors) override;
    void PortDeviceGone(TComponent* AOwner) override;
    void PortSettingsChanged(TComponent* AOwner) override;

    void Paint(TVaCanvas& Canvas) override;
    void MouseDown(int X, int Y) override;
    void MouseUp(int X, int Y) override;
    void MouseLost() override;
    std::string Hint(int X, int Y) const override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Runs Change on the state under the lock and repaints when it changed anything.
    template <typename Change>
    void Update(Change&& Apply);
    // Sets DTR and RTS as the settings say, or as the user chose while the settings
    // leave the line to the user.
    void ApplyOutputLines(TVaCustomComm& Port);
    void ReadModemLines(TVaCustomComm& Port, TVaLineState& State);
    void ReadCounts(const TVaCustomComm& Port, TVaLineState& State) const;
    // Why the flow control keeps the line from the user; empty when it does not.
    std::string OwnerOf(TVaLinePart Line) const;
    void PressBreak();
    void ReleaseBreak();

    TVaCustomComm* FComm = nullptr;
    mutable std::mutex FLock;
    TVaLineState FState;
    // The port's counts when the counters were last reset.
    std::uint64_t FReceivedBase = 0;
    std::uint64_t FSentBase = 0;
    // The state the user gave each line by hand, kept across closing and opening.
    std::optional<bool> FDtrByHand;
    std::optional<bool> FRtsByHand;
    // The part the left button went down on (main thread only).
    TVaLinePart FPressed = TVaLinePart::None;
};

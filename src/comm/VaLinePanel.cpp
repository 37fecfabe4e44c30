/*
 * Shows a serial port's modem lines, break state, byte counts and line errors as a grid of lamps,
 * a button and counters, drawn on the panel's canvas. The port calls the Port* notices (possibly
 * from its own thread), and each notice changes the shared TVaLineState only through Update, under
 * FLock. Update compares what each part looks like before and after the change and asks for a
 * repaint of just the cells that differ. Mouse presses on the main thread switch DTR and RTS or
 * hold a break through the same port, and they record hand choices that ApplyOutputLines puts back
 * after an open or a settings change.
 */
#include "VaLinePanel.h"

#include "VaComm.h"
#include "platform/serial/SerialConstants.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Packs the channels with red in the low byte, as in a Windows COLORREF: Rgb(0, 200, 0) is 200 <<
// 8 = 51200.
constexpr std::uint32_t Rgb(std::uint32_t Red, std::uint32_t Green, std::uint32_t Blue)
{
    return Red | Green << 8 | Blue << 16;
}

constexpr std::uint32_t textColor = Rgb(0, 0, 0);
constexpr std::uint32_t greyedText = Rgb(128, 128, 128);
constexpr std::uint32_t lampPen = Rgb(64, 64, 64);
constexpr std::uint32_t lampOn = Rgb(0, 200, 0);
constexpr std::uint32_t lampOff = Rgb(88, 88, 88);
constexpr std::uint32_t lampHollow = Rgb(136, 136, 136);
// A line the flow control drives is shown in amber: it is not the user's to switch.
constexpr std::uint32_t lampOwnedOn = Rgb(232, 168, 0);
constexpr std::uint32_t buttonFace = Rgb(225, 225, 225);
constexpr std::uint32_t buttonHeld = Rgb(160, 160, 160);
constexpr std::uint32_t buttonFrame = Rgb(112, 112, 112);

// The events after which the modem lines are read again; other events only refresh the counts.
constexpr std::uint32_t modemEvents = EV_CTS | EV_DSR | EV_RING | EV_RLSD;

const std::string noModemLines = "no modem lines on this device";
const std::string deviceGone = "device gone";

// The grid: six rows; lamps take a quarter of the width, counters a half or all of it.
struct Place {
    TVaLinePart Part;
    int Row;
    int FirstQuarter;
    int EndQuarter;
    const char* Label;
};

// Every part except None has exactly one entry here; PlaceOf, PartAt, Update and Paint all rely on
// this table.
constexpr std::array<Place, 13> places{{
    {TVaLinePart::Cts, 0, 0, 1, "CTS"},
    {TVaLinePart::Dsr, 0, 1, 2, "DSR"},
    {TVaLinePart::Ring, 0, 2, 3, "RI"},
    {TVaLinePart::Dcd, 0, 3, 4, "DCD"},
    {TVaLinePart::Dtr, 1, 0, 1, "DTR"},
    {TVaLinePart::Rts, 1, 1, 2, "RTS"},
    {TVaLinePart::Break, 1, 2, 4, "Break"},
    {TVaLinePart::Received, 2, 0, 4, "Received"},
    {TVaLinePart::Sent, 3, 0, 4, "Sent"},
    {TVaLinePart::Framing, 4, 0, 2, "Framing"},
    {TVaLinePart::Parity, 4, 2, 4, "Parity"},
    {TVaLinePart::Overruns, 5, 0, 2, "Overrun"},
    {TVaLinePart::Breaks, 5, 2, 4, "Breaks"},
}};
constexpr int rows = 6;

// Linear search of the 13 entries; None finds nothing and gives nullptr.
const Place* PlaceOf(TVaLinePart Part)
{
    const auto it = std::find_if(places.begin(), places.end(), [Part](const Place& P) { return P.Part == Part; });
    return it == places.end() ? nullptr : &*it;
}

bool IsInputLamp(TVaLinePart Part)
{
    return Part == TVaLinePart::Cts || Part == TVaLinePart::Dsr || Part == TVaLinePart::Ring || Part == TVaLinePart::Dcd;
}

bool IsOutputLamp(TVaLinePart Part)
{
    return Part == TVaLinePart::Dtr || Part == TVaLinePart::Rts;
}

TVaCustomComm* PortOf(TComponent* AOwner)
{
    return dynamic_cast<TVaCustomComm*>(AOwner);
}

std::string Described(const char* Name, const char* Meaning, bool On)
{
    return std::string(Name) + " (" + Meaning + "): " + (On ? "on" : "off");
}

} // namespace

TVaLinePanel::TVaLinePanel(TComponent* AOwner) : TVaDisplay(AOwner) {}

TVaLinePanel::~TVaLinePanel()
{
    // Waits for a notice in progress on a port thread; no later one reaches the panel.
    SetComm(nullptr);
}

void TVaLinePanel::SetComm(TVaCustomComm* Value)
{
    // Setting the same port again keeps the counters and the port's registrations as they are.
    if (Value == FComm)
        return;
    if (FComm) {
        FComm->RemoveFreeNotification(this);
        // Clears the old port's display only while it is still this panel, so a display that took
        // over since is left alone.
        if (FComm->Display() == this)
            FComm->SetDisplay(nullptr);
    }
    FComm = Value;
    // The counts were taken against the port shown before; the new one's start afresh.
    Update([&](TVaLineState& State) {
        FReceivedBase = FSentBase = 0;
        State.Received = Value ? Value->BytesReceived() : 0;
        State.Sent = Value ? Value->BytesSent() : 0;
        State.FramingErrors = State.ParityErrors = State.Overruns = State.Breaks = 0;
        State.DeviceGone = false;
    });
    // With no port the lamps show closed; no registration is made.
    if (!Value) {
        PortClosed(nullptr);
        return;
    }
    // Registering for the free notice lets Notification drop FComm before the port is destroyed.
    Value->FreeNotification(this);
    Value->SetDisplay(this);
    // A port that is already open gets the same reading of lines and counts that opening would
    // give.
    if (Value->Active())
        PortOpened(Value);
}

void TVaLinePanel::Notification(TComponent* AComponent, TOperation Operation)
{
    // Only the removal of the shown port matters; FComm is cleared first so nothing later uses the
    // freed port.
    if (Operation == opRemove && AComponent && AComponent == FComm) {
        FComm = nullptr;
        PortClosed(nullptr);
    }
    TVaDisplay::Notification(AComponent, Operation);
}

TVaLineState TVaLinePanel::State() const
{
    // Returns a copy, so callers read a consistent snapshot without holding the lock.
    std::lock_guard lock(FLock);
    return FState;
}

namespace {

// What a part shows, packed into one number: a part whose number changed is drawn
// anew. While data streams only the byte counts change, and only they are drawn.
std::uint64_t Look(TVaLinePart Part, const TVaLineState& S)
{
    // Bits 0 to 4 hold everything a lamp's drawing depends on: open, modem lines, on, owned and
    // device gone. Closing the port or losing the device therefore redraws every lamp.
    const auto lamp = [&S](bool On, bool Owned = false) {
        return std::uint64_t{S.Open} | std::uint64_t{S.ModemLines} << 1 | std::uint64_t{On} << 2 |
               std::uint64_t{Owned} << 3 | std::uint64_t{S.DeviceGone} << 4;
    };
    switch (Part) {
    case TVaLinePart::Cts: return lamp(S.Cts);
    case TVaLinePart::Dsr: return lamp(S.Dsr);
    case TVaLinePart::Ring: return lamp(S.Ring);
    case TVaLinePart::Dcd: return lamp(S.Dcd);
    case TVaLinePart::Dtr: return lamp(S.Dtr, S.DtrOwned);
    case TVaLinePart::Rts: return lamp(S.Rts, S.RtsOwned);
    case TVaLinePart::Break: return lamp(S.BreakHeld);
    // For the counters the value is the look itself: any change of count redraws that cell.
    case TVaLinePart::Received: return S.Received;
    case TVaLinePart::Sent: return S.Sent;
    case TVaLinePart::Framing: return S.FramingErrors;
    case TVaLinePart::Parity: return S.ParityErrors;
    case TVaLinePart::Overruns: return S.Overruns;
    case TVaLinePart::Breaks: return S.Breaks;
    case TVaLinePart::None: break;
    }
    return 0;
}

} // namespace

template <typename Change>
void TVaLinePanel::Update(Change&& Apply)
{
    // Snapshots are taken under the lock, and the cells are invalidated only after it has been
    // released.
    TVaLineState before;
    TVaLineState after;
    {
        std::lock_guard lock(FLock);
        before = FState;
        Apply(FState);
        after = FState;
    }
    for (const Place& place : places) {
        // Cells whose look did not change are not invalidated. For example, new bytes arriving
        // redraw Received alone.
        if (Look(place.Part, before) != Look(place.Part, after))
            Changed(PartRect(place.Part));
    }
}

void TVaLinePanel::ResetCounters()
{
    // The port's current totals become the bases. For example, with 1500 bytes received the base
    // is 1500, and a later total of 1620 shows 120.
    const TVaCustomComm* port = FComm;
    Update([&](TVaLineState& State) {
        FReceivedBase = port ? port->BytesReceived() : 0;
        FSentBase = port ? port->BytesSent() : 0;
        State.Received = State.Sent = 0;
        State.FramingErrors = State.ParityErrors = State.Overruns = State.Breaks = 0;
    });
}

void TVaLinePanel::ReadCounts(const TVaCustomComm& Port, TVaLineState& State) const
{
    // Counts are the port's totals less the base taken at the last reset or at SetComm.
    State.Received = Port.BytesReceived() - FReceivedBase;
    State.Sent = Port.BytesSent() - FSentBase;
}

void TVaLinePanel::ReadModemLines(TVaCustomComm& Port, TVaLineState& State)
{
    // A device without modem lines (a pseudo-terminal, a network source) refuses to
    // tell their state: that, not its name, makes the lamps hollow.
    std::uint32_t status = 0;
    // A failed or missing handle clears ModemLines and leaves status 0, so all four input lamps
    // read off.
    State.ModemLines = Port.Handle() && Port.Handle()->GetModemStatus(status);
    State.Cts = status & MS_CTS_ON;
    State.Dsr = status & MS_DSR_ON;
    State.Ring = status & MS_RING_ON;
    State.Dcd = status & MS_RLSD_ON;
}

void TVaLinePanel::UpdateDisplay(TComponent*)
{
    // Comes before the event is handled; PortEvents tells what it brought.
}

void TVaLinePanel::PortOpened(TComponent* AOwner)
{
    // Notices from anything other than a port are ignored.
    TVaCustomComm* port = PortOf(AOwner);
    if (!port)
        return;
    // Lines and counts are read in the same Update, so both changes are drawn together.
    Update([&](TVaLineState& State) {
        State.Open = true;
        State.BreakHeld = false;
        State.DeviceGone = false;
        ReadModemLines(*port, State);
        ReadCounts(*port, State);
    });
    // Runs after the Update, so State().ModemLines inside it already reflects this open.
    ApplyOutputLines(*port);
}

void TVaLinePanel::ApplyOutputLines(TVaCustomComm& Port)
{
    const TVaFlowControl& flow = *Port.FlowControl();
    // The lines that are owned here are the same ones that OwnerOf refuses to switch by hand.
    const bool dtrOwned = flow.ControlDtr() == dtrHandshake;
    const bool rtsOwned = flow.ControlRts() == rtsHandshake || flow.ControlRts() == rtsToggle;
    // A line the flow control takes over is no longer the user's: the choice goes.
    if (dtrOwned)
        FDtrByHand.reset();
    if (rtsOwned)
        FRtsByHand.reset();
    // On a device without modem lines, hand choices are kept but are not sent to the port.
    const bool lines = State().ModemLines;
    // The driver holds DTR on under its handshake, and RTS under the RTS handshake;
    // with toggling, RTS is on only while sending.
    bool dtr = flow.ControlDtr() != dtrDisabled;
    // These are the levels the settings leave the lines at. A hand choice replaces them only on a
    // line that is not owned, since owned lines have just had their choice reset.
    bool rts = flow.ControlRts() == rtsEnabled || flow.ControlRts() == rtsHandshake;
    if (lines && FDtrByHand) {
        Port.SetDTR(*FDtrByHand);
        dtr = *FDtrByHand;
    }
    if (lines && FRtsByHand) {
        Port.SetRTS(*FRtsByHand);
        rts = *FRtsByHand;
    }
    Update([&](TVaLineState& State) {
        State.Dtr = dtr;
        State.Rts = rts;
        State.DtrOwned = dtrOwned;
        State.RtsOwned = rtsOwned;
    });
}

void TVaLinePanel::PortClosed(TComponent*)
{
    // The counts, modem readings and DeviceGone are kept, so the panel still shows the last values
    // after closing.
    Update([](TVaLineState& State) {
        State.Open = false;
        State.BreakHeld = false;
    });
}

void TVaLinePanel::PortDeviceGone(TComponent*)
{
    // Kept over the closing that follows, while the port waits for its device.
    Update([](TVaLineState& State) {
        // BreakHeld is cleared so the button is not drawn held on a device that is gone.
        // PortOpened and SetComm clear DeviceGone.
        State.DeviceGone = true;
        State.BreakHeld = false;
    });
}

void TVaLinePanel::PortSettingsChanged(TComponent* AOwner)
{
    // The settings set DTR and RTS anew: the hand choices go back on the lines.
    if (TVaCustomComm* port = PortOf(AOwner))
        ApplyOutputLines(*port);
}

void TVaLinePanel::PortEvents(TComponent* AOwner, int EventMask)
{
    TVaCustomComm* port = PortOf(AOwner);
    if (!port)
        return;
    // The notice's int mask is compared bit by bit with the unsigned EV_* constants.
    const auto mask = static_cast<std::uint32_t>(EventMask);
    // A break comes as an event and as a line error; it counts once, from the event
    // when the port reports those.
    const bool breakEvents = port->MonitorEvents().Contains(ceBreak);
    Update([&](TVaLineState& State) {
        ReadCounts(*port, State);
        // The lines are read again only for a modem event, and only on a device that answered when
        // the port opened.
        if ((mask & modemEvents) && State.ModemLines)
            ReadModemLines(*port, State);
        if ((mask & EV_BREAK) && breakEvents)
            ++State.Breaks;
    });
}

void TVaLinePanel::PortLineErrors(TComponent* AOwner, std::uint32_t Errors)
{
    // Without a port, breaks are counted from these errors.
    TVaCustomComm* port = PortOf(AOwner);
    const bool breakEvents = port && port->MonitorEvents().Contains(ceBreak);
    Update([&](TVaLineState& State) {
        // Each notice adds at most one to each counter, however many errors its flags stand for.
        State.FramingErrors += (Errors & CE_FRAME) ? 1 : 0;
        State.ParityErrors += (Errors & CE_RXPARITY) ? 1 : 0;
        // A driver overrun and an input-buffer overflow are counted together as Overruns.
        State.Overruns += (Errors & (CE_OVERRUN | CE_RXOVER)) ? 1 : 0;
        State.Breaks += (Errors & CE_BREAK) && !breakEvents ? 1 : 0;
    });
}

std::string TVaLinePanel::OwnerOf(TVaLinePart Line) const
{
    // With no port no line is owned, and the message is empty.
    if (!FComm)
        return {};
    const TVaFlowControl& flow = *FComm->FlowControl();
    if (Line == TVaLinePart::Dtr && flow.ControlDtr() == dtrHandshake)
        return "DTR is driven by the flow control (DTR handshake): it cannot be switched by hand";
    if (Line == TVaLinePart::Rts && flow.ControlRts() == rtsHandshake)
        return "RTS is driven by the flow control (RTS handshake): it cannot be switched by hand";
    if (Line == TVaLinePart::Rts && flow.ControlRts() == rtsToggle)
        return "RTS is driven by the flow control (RTS toggle): it cannot be switched by hand";
    return {};
}

void TVaLinePanel::SwitchLine(TVaLinePart Line)
{
    TVaCustomComm* port = FComm;
    const TVaLineState state = State();
    // Only DTR and RTS can be switched, and only on an open port whose device has modem lines and
    // is still there.
    if (!IsOutputLamp(Line) || !port || !port->Active() || !state.ModemLines || state.DeviceGone)
        return;
    // An owned line is not switched; its reason is shown as a tip instead.
    if (const std::string owner = OwnerOf(Line); !owner.empty()) {
        ShowHint(owner);
        return;
    }
    const bool dtr = Line == TVaLinePart::Dtr;
    // The new level is the opposite of the one shown on the lamp.
    const bool on = !(dtr ? state.Dtr : state.Rts);
    if (dtr)
        port->SetDTR(on);
    else
        port->SetRTS(on);
    (dtr ? FDtrByHand : FRtsByHand) = on;
    Update([&](TVaLineState& State) { (dtr ? State.Dtr : State.Rts) = on; });
}

void TVaLinePanel::PressBreak()
{
    TVaCustomComm* port = FComm;
    const TVaLineState state = State();
    // The BreakHeld check keeps a second press from calling SetBreak again while the break is
    // already held.
    if (!port || !port->Active() || !state.ModemLines || state.DeviceGone || state.BreakHeld)
        return;
    port->SetBreak(true);
    Update([](TVaLineState& State) { State.BreakHeld = true; });
}

void TVaLinePanel::ReleaseBreak()
{
    if (!State().BreakHeld)
        return;
    // The state is cleared before the port is told, so a raise from SetBreak still leaves the
    // button drawn released.
    Update([](TVaLineState& State) { State.BreakHeld = false; });
    if (FComm)
        FComm->SetBreak(false);
}

void TVaLinePanel::MouseDown(int X, int Y)
{
    // A press on any other part is remembered, so MouseUp can check that the release happens over
    // the same part.
    FPressed = PartAt(X, Y);
    if (FPressed == TVaLinePart::Break)
        PressBreak();
}

void TVaLinePanel::MouseUp(int X, int Y)
{
    // Wherever the button comes up, the break ends with the press. A lamp switches
    // on the release over it, so that a refusal's tip outlives the click.
    const TVaLinePart pressed = std::exchange(FPressed, TVaLinePart::None);
    ReleaseBreak();
    // A release over another part cancels the switch.
    if (IsOutputLamp(pressed) && PartAt(X, Y) == pressed)
        SwitchLine(pressed);
}

void TVaLinePanel::MouseLost()
{
    // The press is over without a release: the break ends as if the button came up.
    FPressed = TVaLinePart::None;
    ReleaseBreak();
}

TVaRect TVaLinePanel::PartRect(TVaLinePart Part) const
{
    const Place* place = PlaceOf(Part);
    if (!place)
        return {};
    // Multiplying before dividing lets neighbouring cells share edges with no gaps. For example,
    // at 200 by 120 the Break cell is {100, 20, 200, 40}.
    const int width = Width();
    const int height = Height();
    return {place->FirstQuarter * width / 4, place->Row * height / rows, place->EndQuarter * width / 4,
            (place->Row + 1) * height / rows};
}

TVaLinePart TVaLinePanel::PartAt(int X, int Y) const
{
    // Checks the cells in table order and returns the first one that contains the point.
    for (const Place& place : places) {
        if (PartRect(place.Part).Contains(X, Y))
            return place.Part;
    }
    return TVaLinePart::None;
}

namespace {

void DrawLamp(TVaCanvas& Canvas, const TVaRect& Cell, const char* Label, bool Hollow, bool Owned, bool On)
{
    // The lamp is at most 8 pixels across and is centred in the cell height. For example, a
    // 20-pixel cell puts it 6 pixels below the top.
    const int size = std::min(8, Cell.Height() - 2);
    const TVaRect lamp{Cell.Left + 1, Cell.Top + (Cell.Height() - size) / 2, Cell.Left + 1 + size,
                       Cell.Top + (Cell.Height() - size) / 2 + size};
    // A hollow lamp is an unfilled grey outline, and its label is greyed.
    if (Hollow)
        Canvas.Ellipse(lamp, lampHollow, false, 0);
    else
        Canvas.Ellipse(lamp, lampPen, true, On ? (Owned ? lampOwnedOn : lampOn) : lampOff);
    Canvas.TextRect({lamp.Right + 2, Cell.Top, Cell.Right, Cell.Bottom}, Label, Hollow ? greyedText : textColor,
                    TVaCanvas::Align::Left);
}

void DrawButton(TVaCanvas& Canvas, const TVaRect& Cell, const std::string& Label, bool Enabled, bool Held)
{
    // The button is inset one pixel on each side, so neighbouring cells keep a gap between them.
    const TVaRect button{Cell.Left + 1, Cell.Top + 1, Cell.Right - 1, Cell.Bottom - 1};
    Canvas.FillRect(button, Held ? buttonHeld : buttonFace);
    Canvas.FrameRect(button, buttonFrame);
    Canvas.TextRect(button, Label, Enabled ? textColor : greyedText, TVaCanvas::Align::Center);
}

void DrawCounter(TVaCanvas& Canvas, const TVaRect& Cell, const char* Label, std::uint64_t Value)
{
    // The label is left-aligned and the number right-aligned in the same rectangle, inset 4 pixels
    // on the right.
    const TVaRect inside{Cell.Left + 2, Cell.Top, Cell.Right - 4, Cell.Bottom};
    Canvas.TextRect(inside, Label, textColor, TVaCanvas::Align::Left);
    Canvas.TextRect(inside, std::to_string(Value), textColor, TVaCanvas::Align::Right);
}

} // namespace

void TVaLinePanel::Paint(TVaCanvas& Canvas)
{
    // One snapshot serves the whole paint, so every cell shows the same moment.
    const TVaLineState s = State();
    // Lamps are hollow on an open port whose device has no modem lines, or on a device that is
    // gone. A closed port shows filled lamps that are off.
    const bool hollow = (s.Open && !s.ModemLines) || s.DeviceGone;
    auto lamp = [&](TVaLinePart Part, bool On, bool Owned = false) {
        // Only cells inside the region to be painted are drawn.
        if (Canvas.NeedsPaint(PartRect(Part)))
            DrawLamp(Canvas, PartRect(Part), PlaceOf(Part)->Label, hollow, Owned, s.Open && On);
    };
    lamp(TVaLinePart::Cts, s.Cts);
    lamp(TVaLinePart::Dsr, s.Dsr);
    lamp(TVaLinePart::Ring, s.Ring);
    lamp(TVaLinePart::Dcd, s.Dcd);
    lamp(TVaLinePart::Dtr, s.Dtr, s.DtrOwned);
    lamp(TVaLinePart::Rts, s.Rts, s.RtsOwned);
    if (Canvas.NeedsPaint(PartRect(TVaLinePart::Break)))
        DrawButton(Canvas, PartRect(TVaLinePart::Break), s.DeviceGone ? deviceGone : "Break",
                   s.Open && s.ModemLines && !s.DeviceGone, s.BreakHeld);
    const std::pair<TVaLinePart, std::uint64_t> counters[] = {
        {TVaLinePart::Received, s.Received}, {TVaLinePart::Sent, s.Sent},
        {TVaLinePart::Framing, s.FramingErrors}, {TVaLinePart::Parity, s.ParityErrors},
        {TVaLinePart::Overruns, s.Overruns}, {TVaLinePart::Breaks, s.Breaks}};
    for (const auto& [part, value] : counters) {
        if (Canvas.NeedsPaint(PartRect(part)))
            DrawCounter(Canvas, PartRect(part), PlaceOf(part)->Label, value);
    }
}

std::string TVaLinePanel::Hint(int X, int Y) const
{
    const TVaLinePart part = PartAt(X, Y);
    const TVaLineState s = State();
    // The device-gone message comes before every other tip for the lamps and the button.
    if ((IsInputLamp(part) || IsOutputLamp(part) || part == TVaLinePart::Break) && s.DeviceGone)
        return deviceGone + ": it went away while the port was open";
    // An open port whose device has no modem lines gives one tip for all six lamps.
    if ((IsInputLamp(part) || IsOutputLamp(part)) && s.Open && !s.ModemLines)
        return noModemLines;
    switch (part) {
    // Gives, for example, "CTS (clear to send): on"; on a closed port every line reads off.
    case TVaLinePart::Cts: return Described("CTS", "clear to send", s.Open && s.Cts);
    case TVaLinePart::Dsr: return Described("DSR", "data set ready", s.Open && s.Dsr);
    case TVaLinePart::Ring: return Described("RI", "ring indicator", s.Open && s.Ring);
    case TVaLinePart::Dcd: return Described("DCD", "data carrier detect", s.Open && s.Dcd);
    case TVaLinePart::Dtr:
    case TVaLinePart::Rts: {
        const bool dtr = part == TVaLinePart::Dtr;
        // A line owned by the flow control gives its owner's reason, whether the port is open or
        // closed.
        if (const std::string owner = OwnerOf(part); !owner.empty())
            return owner;
        const std::string name = dtr ? "DTR (data terminal ready)" : "RTS (request to send)";
        if (!s.Open)
            return name + ": the port is closed";
        return name + ": " + ((dtr ? s.Dtr : s.Rts) ? "on, click to switch it off" : "off, click to switch it on");
    }
    case TVaLinePart::Break:
        if (s.Open && !s.ModemLines)
            return "no serial line on this device to send a break on";
        return s.Open ? "Break: hold the button to hold the line in the break state" : "Break: the port is closed";
    case TVaLinePart::Received: return "Bytes received since the counters were reset";
    case TVaLinePart::Sent: return "Bytes sent since the counters were reset";
    case TVaLinePart::Framing: return "Framing errors: a wrong bit rate or a bad cable";
    case TVaLinePart::Parity: return "Parity errors";
    case TVaLinePart::Overruns: return "Overruns: bytes lost because they were not taken in time";
    case TVaLinePart::Breaks: return "Breaks received";
    case TVaLinePart::None: break;
    }
    return {};
}

#pragma once

#include "ModemLineWatch.h"
#include "QueuedDevice.h"

#include <array>
#include <memory>

namespace serial {

// A serial device of the running Linux system: a UART, a USB adapter or a
// pseudo-terminal, driven through termios and ioctl.
class LinuxSerialDevice final : public QueuedDevice {
public:
    // Opens Path exclusively; nullptr with LastError set on failure.
    static std::unique_ptr<LinuxSerialDevice> Open(const std::string& Path);
    ~LinuxSerialDevice() override;

    const std::string& Path() const noexcept override { return FPath; }
    int Fd() const noexcept { return FFd; }

    bool Purge(std::uint32_t Flags) override;
    bool EscapeFunction(std::uint32_t Function) override;
    bool ReadStatus(Status& Result) override;
    bool GetState(DeviceControlBlock& Block) override;
    bool SetState(const DeviceControlBlock& Block) override;
    bool GetModemStatus(std::uint32_t& Status) override;
    bool GetProperties(CommProperties& Result) override;
    bool WaitEvent(std::uint32_t& Mask, int CancelFd) override;
    bool Read(void* Buffer, std::uint32_t Count, std::uint32_t& Done) override;
    std::uint32_t InputWaiting() override { return InputWaitingAt(FFd); }
    bool Write(const void* Data, std::uint32_t Count, std::uint32_t& Done) override;
    PollTarget WritableWait() const override;

    // How the modem lines are looked at while their events are asked for: not at all
    // (not asked for, or the device has none), by a wait the driver ends at a
    // change, or every few milliseconds where the driver has no such wait.
    enum class ModemLineLook { None, Wait, Poll };
    ModemLineLook ModemLineWatching();

private:
    // The driver's interrupt counters we watch: modem lines, then line errors.
    enum Counter { Cts, Dsr, Ring, Dcd, Frame, Overrun, Parity, Break, BufferOverrun, CounterCount };
    using Counters = std::array<int, CounterCount>;

    LinuxSerialDevice(int Fd, std::string Path);

    // Changes from the mask's setting on are what the events report.
    void EventMaskSetLocked() override;
    void ApplyModemLines(const DeviceControlBlock& Block);
    bool SetRs485(bool Enable);

    // All below run with FMutex held.
    // Moves what the driver holds into the input queue, as far as it has room.
    void PullLocked() override;
    // One read from the driver into Into, filtered as the block says: the bytes kept
    // (0 when all were dropped), -1 when nothing more waits or the device went
    // earlier, or -2 when this read failed (FGone set now, LastError its error).
    int ReadDriverLocked(char* Into, std::uint32_t Max);
    // After an empty read, which a hang-up also gives: tells the two apart with a
    // poll and sets FGone for a hang-up.
    void NoteHangUpWhenIdleLocked();
    // Turns changed driver counters into line errors and events.
    void CheckCountersLocked();
    void CheckModemLinesLocked();
    bool ReadCounters(Counters& Result);
    bool DsrOff();
    ModemLineLook ModemLineWatchingLocked() const;
    // Starts the wait for modem-line changes when the lines are to be watched by it.
    void StartModemLineWaitLocked();
    // After a write, EV_TXEMPTY waits for the driver's output queue to run empty.
    bool WatchesDrain() const;
    void CheckDrainLocked();

    int FFd;
    std::string FPath;
    // What termios has no place for (limits, DSR flow, DTR/RTS modes, characters)
    // is kept from the last block written.
    DeviceControlBlock FBlock = DefaultDeviceControlBlock();
    bool FHardwareFlow = false;
    bool FRs485 = false;

    bool FCountersSupported = true;
    Counters FCounters{};
    bool FModemLinesSupported = true;
    int FModemLines = 0;
    // Cleared when the driver refuses the wait for changes: the lines are polled.
    bool FModemWaitSupported = true;
    bool FDraining = false;
    std::unique_ptr<ModemLineWatch> FModemLineWatch;
};

} // namespace serial

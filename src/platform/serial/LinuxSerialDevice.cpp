#include "LinuxSerialDevice.h"

#include "LinuxLineSettings.h"
#include "SerialConstants.h"
#include "platform/core/SystemError.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace serial {
namespace {

// Records errno as the caller's last error and reports failure.
bool Fail(int Code = errno)
{
    SetLastError(Code);
    return false;
}

int ModemIoctl(int Fd, unsigned long Request, int Bits)
{
    return ioctl(Fd, Request, &Bits);
}

// How often modem lines are looked at while they are watched by polling, where the
// driver cannot wait for a change; its counters catch pulses shorter than this.
constexpr int modemPollMs = 20;

// ReadDriverLocked's answer for a read that failed (the device is gone since).
constexpr int readFailed = -2;

// How often the output queue is looked at while EV_TXEMPTY waits for it to empty.
constexpr int drainPollMs = 10;

constexpr std::uint32_t receiveEvents = EV_RXCHAR | EV_RXFLAG | EV_RX80FULL | EV_ERR | EV_BREAK;
constexpr std::uint32_t modemEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;

// A rate the driver could only approach this closely is what a UART would call the
// same rate; further off, the device cannot do it.
bool SameRate(std::uint32_t Asked, std::uint32_t Got)
{
    const std::uint64_t diff = Asked > Got ? Asked - Got : Got - Asked;
    return diff * 100 <= static_cast<std::uint64_t>(Asked) * 3;
}

} // namespace

std::unique_ptr<LinuxSerialDevice> LinuxSerialDevice::Open(const std::string& Path)
{
    // Non-blocking for good: reads return what is waiting, and the event and write
    // paths wait in poll, where a stop request can reach them.
    const int fd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fail();
        return nullptr;
    }
    if (!isatty(fd)) {
        close(fd);
        Fail(ENOTTY);
        return nullptr;
    }
    // Two locks, because each misses a case: TIOCEXCL does not stop root, and flock
    // only binds programs that take it too. A busy device fails with EBUSY.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        Fail(error);
        return nullptr;
    }
    ioctl(fd, TIOCEXCL); // refused by some drivers; the flock still holds
    // A serial port carries bytes as they are, also when its settings are never
    // written: no line editing, echo or newline translation. Rate, size, parity and
    // flow stay what the driver has.
    linux_line::LineTermios line;
    if (!linux_line::ReadTermios(fd, line)) {
        const int error = GetLastError();
        close(fd);
        Fail(error);
        return nullptr;
    }
    linux_line::ApplyRawMode(line);
    if (!linux_line::WriteTermios(fd, line)) {
        const int error = GetLastError();
        close(fd);
        Fail(error);
        return nullptr;
    }
    return std::unique_ptr<LinuxSerialDevice>(new LinuxSerialDevice(fd, Path));
}

LinuxSerialDevice::LinuxSerialDevice(int Fd, std::string Path)
    : FFd(Fd), FPath(std::move(Path))
{
}

LinuxSerialDevice::~LinuxSerialDevice()
{
    // Its thread waits on the descriptor: it ends before the descriptor closes.
    FModemLineWatch.reset();
    if (FRs485)
        SetRs485(false);
    // What is still unsent goes with the port; a line held back by flow control
    // would otherwise keep close() waiting for the driver's closing time.
    tcflush(FFd, TCOFLUSH);
    ioctl(FFd, TIOCNXCL);
    close(FFd); // also drops the flock
}

void LinuxSerialDevice::EventMaskSetLocked()
{
    ReadCounters(FCounters);
    if (FModemLinesSupported && ioctl(FFd, TIOCMGET, &FModemLines) != 0)
        FModemLinesSupported = false;
    StartModemLineWaitLocked();
}

void LinuxSerialDevice::StartModemLineWaitLocked()
{
    if (FModemLineWatch || ModemLineWatchingLocked() != ModemLineLook::Wait)
        return;
    // Each change wakes the event wait, which reads the counters (or lines) and turns
    // the differences into events. Pseudo-terminals and some adapters refuse the
    // wait (EINVAL, ENOTTY): then the lines are polled.
    const int fd = FFd;
    FModemLineWatch = std::make_unique<ModemLineWatch>(
        [fd] { return ModemLineWatch::WaitOnDevice(fd); }, [this] { WakeWaiter(); },
        [this](int) {
            {
                std::lock_guard lock(FMutex);
                FModemWaitSupported = false;
            }
            WakeWaiter();
        });
}

bool LinuxSerialDevice::Purge(std::uint32_t Flags)
{
    const bool input = Flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    const bool output = Flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (!input && !output)
        return true;
    const int queue = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    std::lock_guard lock(FMutex);
    if (input) {
        FInput.Clear();
        WakeWaiter();
    }
    return tcflush(FFd, queue) == 0 || Fail();
}

bool LinuxSerialDevice::EscapeFunction(std::uint32_t Function)
{
    int result = 0;
    switch (Function) {
    case SETDTR: result = ModemIoctl(FFd, TIOCMBIS, TIOCM_DTR); break;
    case CLRDTR: result = ModemIoctl(FFd, TIOCMBIC, TIOCM_DTR); break;
    case SETRTS: result = ModemIoctl(FFd, TIOCMBIS, TIOCM_RTS); break;
    case CLRRTS: result = ModemIoctl(FFd, TIOCMBIC, TIOCM_RTS); break;
    case SETBREAK: result = ioctl(FFd, TIOCSBRK); break;
    case CLRBREAK: result = ioctl(FFd, TIOCCBRK); break;
    // As if the peer had sent Xon / Xoff: resume or suspend our output.
    case SETXON: result = tcflow(FFd, TCOON); break;
    case SETXOFF: result = tcflow(FFd, TCOOFF); break;
    // Linux has no device reset for a serial port; there is nothing to do.
    case RESETDEV: return true;
    default: return Fail(EINVAL);
    }
    return result == 0 || Fail();
}

bool LinuxSerialDevice::ReadStatus(Status& Result)
{
    Result = Status();
    int waiting = 0;
    {
        std::lock_guard lock(FMutex);
        if (!PullForStatusLocked(Result.Errors))
            return false;
        if (!FGone && ioctl(FFd, FIONREAD, &waiting) != 0)
            return Fail();
        // What the queue had no room for still counts as waiting.
        Result.InQueue = FInput.Size() + static_cast<std::uint32_t>(std::max(waiting, 0));
    }
    int unsent = 0;
    // Pseudo-terminals have no output queue of their own to count.
    if (ioctl(FFd, TIOCOUTQ, &unsent) == 0)
        Result.OutQueue = static_cast<std::uint32_t>(unsent);
    bool hardwareFlow;
    {
        std::lock_guard lock(FMutex);
        hardwareFlow = FHardwareFlow;
    }
    // Output waits for CTS while hardware flow is on and CTS is off.
    int lines = 0;
    if (hardwareFlow && ioctl(FFd, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CTS))
        Result.HoldFlags |= 0x01;
    return true;
}

bool LinuxSerialDevice::GetState(DeviceControlBlock& Block)
{
    linux_line::LineTermios line;
    if (!linux_line::ReadTermios(FFd, line))
        return false;
    {
        std::lock_guard lock(FMutex);
        Block = FBlock;
    }
    linux_line::Describe(line, Block);
    return true;
}

bool LinuxSerialDevice::SetState(const DeviceControlBlock& Block)
{
    linux_line::LineTermios before;
    if (!linux_line::ReadTermios(FFd, before))
        return false;
    linux_line::LineTermios line = before;
    if (!linux_line::Apply(line, Block) || !linux_line::WriteTermios(FFd, line))
        return false;
    // The driver may round a rate; one it cannot come near is refused as a whole.
    linux_line::LineTermios taken;
    if (linux_line::ReadTermios(FFd, taken) && !SameRate(Block.BaudRate, taken.Speed)) {
        linux_line::WriteTermios(FFd, before);
        return Fail(EINVAL);
    }
    {
        std::lock_guard lock(FMutex);
        FBlock = Block;
        FHardwareFlow = linux_line::HardwareFlow(line);
    }
    ApplyModemLines(Block);
    return true;
}

// Devices without modem lines (pseudo-terminals, some adapters) refuse these ioctls;
// for them holding a line is nothing to do, so their results are not examined.
void LinuxSerialDevice::ApplyModemLines(const DeviceControlBlock& Block)
{
    const std::uint32_t dtr = Block.Flags & fDtrControlMask;
    const std::uint32_t rts = Block.Flags & fRtsControlMask;
    // Linux has no DTR/DSR handshake: DTR is held on, as for "enabled".
    ModemIoctl(FFd, dtr == DTR_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, TIOCM_DTR);
    // With CRTSCTS the kernel drives RTS; the others hold it. RTS toggle is the
    // driver's RS-485 mode; without one, RTS stays on.
    const bool toggle = rts == RTS_CONTROL_TOGGLE && SetRs485(true);
    if (!toggle && FRs485)
        SetRs485(false);
    if (!toggle)
        ModemIoctl(FFd, rts == RTS_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, TIOCM_RTS);
}

bool LinuxSerialDevice::SetRs485(bool Enable)
{
    serial_rs485 rs485{};
    if (Enable)
        rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    FRs485 = ioctl(FFd, TIOCSRS485, &rs485) == 0 && Enable;
    return FRs485;
}

bool LinuxSerialDevice::WaitEvent(std::uint32_t& Mask, int CancelFd)
{
    std::unique_lock lock(FMutex);
    for (;;) {
        if (WatchesDrain())
            CheckDrainLocked();
        if (TakeEventsLocked(Mask))
            return true;
        if (FGone)
            return Fail(EIO);
        // Wait for data only while the events want it and the queue has room: data
        // left in the driver would otherwise wake the wait at once, again and again.
        const bool wantData = (FEventMask & receiveEvents) && FInput.Room() > 0;
        const ModemLineLook look = ModemLineWatchingLocked();
        const int timeout = WatchesDrain() ? drainPollMs : (look == ModemLineLook::Poll ? modemPollMs : -1);
        short deviceEvents = 0;
        const Poll polled = PollOnceLocked(lock, CancelFd, FFd, wantData, timeout, deviceEvents);
        if (polled == Poll::Failed)
            return false;
        // A hung-up device reports so on every poll: it is not polled again.
        if (deviceEvents & (POLLHUP | POLLERR | POLLNVAL))
            FGone = true;
        if (look != ModemLineLook::None)
            CheckModemLinesLocked();
        if (WatchesDrain())
            CheckDrainLocked();
        if (polled == Poll::Cancelled) {
            // What came by then; a hang-up is reported by the next wait.
            Mask = 0;
            TakeEventsLocked(Mask);
            return true;
        }
    }
}

bool LinuxSerialDevice::Write(const void* Data, std::uint32_t Count, std::uint32_t& Done)
{
    Done = 0;
    const auto* bytes = static_cast<const char*>(Data);
    while (Done < Count) {
        const ssize_t n = ::write(FFd, bytes + Done, Count - Done);
        if (n > 0) {
            Done += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        const int error = n < 0 ? errno : EIO;
        // The next status read reports the failure as a line error, for OnError.
        std::lock_guard lock(FMutex);
        FErrors |= CE_IOE;
        return Fail(error);
    }
    std::lock_guard lock(FMutex);
    if ((FEventMask & EV_TXEMPTY) && !FDraining) {
        FDraining = true;
        WakeWaiter();
    }
    return true;
}

Device::PollTarget LinuxSerialDevice::WritableWait() const
{
    return {FFd, POLLOUT};
}

bool LinuxSerialDevice::WatchesDrain() const
{
    return FDraining && (FEventMask & EV_TXEMPTY) && !FGone;
}

void LinuxSerialDevice::CheckDrainLocked()
{
    int unsent = 0;
    // A device that cannot count its output (a pseudo-terminal) has nothing queued.
    if (ioctl(FFd, TIOCOUTQ, &unsent) != 0 || unsent == 0) {
        FDraining = false;
        FPendingEvents |= EV_TXEMPTY;
    }
}

bool LinuxSerialDevice::Read(void* Buffer, std::uint32_t Count, std::uint32_t& Done)
{
    auto* out = static_cast<char*>(Buffer);
    std::lock_guard lock(FMutex);
    Done = TakeInputLocked(out, Count);
    // Beyond the queue, read straight from the driver into the caller's buffer.
    while (Done < Count) {
        const int kept = ReadDriverLocked(out + Done, Count - Done);
        if (kept == readFailed && Done == 0)
            return false;
        if (kept < 0)
            break;
        Done += static_cast<std::uint32_t>(kept);
    }
    CheckCountersLocked();
    if (Done == 0 && Count > 0)
        NoteHangUpWhenIdleLocked();
    // Nothing left of a device that went away: a failure, not an empty read.
    if (Done == 0 && Count > 0 && FGone)
        return Fail(EIO);
    return true;
}

void LinuxSerialDevice::PullLocked()
{
    char chunk[4096];
    while (FInput.Room() > 0) {
        const int kept = ReadDriverLocked(chunk, std::min<std::uint32_t>(sizeof chunk, FInput.Room()));
        if (kept < 0)
            break;
        AppendInputLocked(chunk, static_cast<std::uint32_t>(kept));
    }
    if (FInput.Size() == 0)
        NoteHangUpWhenIdleLocked();
    CheckCountersLocked();
}

int LinuxSerialDevice::ReadDriverLocked(char* Into, std::uint32_t Max)
{
    for (;;) {
        if (FGone)
            return -1;
        const ssize_t n = read(FFd, Into, Max);
        if (n < 0 && errno == EINTR)
            continue;
        // With VMIN and VTIME 0 an empty queue reads as 0 bytes, not EAGAIN; so
        // does a device that hung up (see NoteHangUpWhenIdleLocked).
        if (n == 0 || (n < 0 && errno == EAGAIN))
            return -1;
        if (n < 0) {
            // EIO: the far side hung up or the adapter is gone.
            FGone = true;
            Fail();
            return readFailed;
        }
        // Input is ignored while DSR is off, when the settings ask for it.
        if (DsrOff())
            return 0;
        bool eventChar = false;
        const std::uint32_t kept = InputQueue::Filter(Into, static_cast<std::uint32_t>(n), FBlock, eventChar);
        NoteReceivedLocked(kept, eventChar);
        return static_cast<int>(kept);
    }
}

void LinuxSerialDevice::NoteHangUpWhenIdleLocked()
{
    // Asked only when nothing came, so a stream pays nothing for it.
    pollfd state{FFd, 0, 0};
    if (!FGone && poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR | POLLNVAL)))
        FGone = true;
}

bool LinuxSerialDevice::ReadCounters(Counters& Result)
{
    serial_icounter_struct counters{};
    if (!FCountersSupported || ioctl(FFd, TIOCGICOUNT, &counters) != 0) {
        // Pseudo-terminals and many USB adapters keep no counters.
        FCountersSupported = false;
        return false;
    }
    Result = {counters.cts, counters.dsr, counters.rng, counters.dcd, counters.frame,
              counters.overrun, counters.parity, counters.brk, counters.buf_overrun};
    return true;
}

void LinuxSerialDevice::CheckCountersLocked()
{
    // What a change of each counter means: a line error, an event, or both.
    struct Meaning {
        Counter Which;
        std::uint32_t Error;
        std::uint32_t Event;
    };
    static constexpr Meaning meanings[] = {
        {Cts, 0, EV_CTS},          {Dsr, 0, EV_DSR},           {Ring, 0, EV_RING},
        {Dcd, 0, EV_RLSD},         {Frame, CE_FRAME, EV_ERR},  {Overrun, CE_OVERRUN, EV_ERR},
        {Parity, CE_RXPARITY, EV_ERR}, {Break, CE_BREAK, EV_BREAK}, {BufferOverrun, CE_RXOVER, EV_ERR}};
    Counters now;
    if (!ReadCounters(now))
        return;
    for (const Meaning& meaning : meanings) {
        if (now[meaning.Which] != FCounters[meaning.Which]) {
            FErrors |= meaning.Error;
            FPendingEvents |= meaning.Event & FEventMask;
        }
    }
    FCounters = now;
}

void LinuxSerialDevice::CheckModemLinesLocked()
{
    if (FCountersSupported) {
        CheckCountersLocked();
        return;
    }
    // Without counters, a change between two looks is all there is to see.
    int lines = 0;
    if (ioctl(FFd, TIOCMGET, &lines) != 0) {
        FModemLinesSupported = false;
        return;
    }
    const int changed = lines ^ FModemLines;
    FModemLines = lines;
    static constexpr std::pair<int, std::uint32_t> lineEvents[] = {
        {TIOCM_CTS, EV_CTS}, {TIOCM_DSR, EV_DSR}, {TIOCM_CD, EV_RLSD}};
    for (const auto& [line, event] : lineEvents) {
        if (changed & line)
            FPendingEvents |= event & FEventMask;
    }
    // A ring indicator counts when it ends, as the classic UART reports it.
    if ((changed & TIOCM_RI) && !(lines & TIOCM_RI))
        FPendingEvents |= EV_RING & FEventMask;
}

LinuxSerialDevice::ModemLineLook LinuxSerialDevice::ModemLineWatchingLocked() const
{
    if (!(FEventMask & modemEvents) || FGone || !(FCountersSupported || FModemLinesSupported))
        return ModemLineLook::None;
    return FModemWaitSupported ? ModemLineLook::Wait : ModemLineLook::Poll;
}

LinuxSerialDevice::ModemLineLook LinuxSerialDevice::ModemLineWatching()
{
    std::lock_guard lock(FMutex);
    return ModemLineWatchingLocked();
}

bool LinuxSerialDevice::DsrOff()
{
    if (!(FBlock.Flags & fDsrSensitivity))
        return false;
    int lines = 0;
    return ioctl(FFd, TIOCMGET, &lines) == 0 && !(lines & TIOCM_DSR);
}

bool LinuxSerialDevice::GetModemStatus(std::uint32_t& Status)
{
    Status = 0;
    int lines = 0;
    if (ioctl(FFd, TIOCMGET, &lines) != 0)
        return Fail();
    if (lines & TIOCM_CTS)
        Status |= MS_CTS_ON;
    if (lines & TIOCM_DSR)
        Status |= MS_DSR_ON;
    if (lines & TIOCM_RI)
        Status |= MS_RING_ON;
    if (lines & TIOCM_CD)
        Status |= MS_RLSD_ON;
    return true;
}

bool LinuxSerialDevice::GetProperties(CommProperties& Result)
{
    StartProperties(Result);
    Result.dwProvSubType = PST_RS232;
    Result.dwProvCapabilities = PCF_RTSCTS | PCF_RLSD | PCF_PARITY_CHECK | PCF_XONXOFF | PCF_SETXCHAR |
                                PCF_INTTIMEOUTS | PCF_SPECIALCHARS;
    Result.dwSettableParams = SP_PARITY | SP_BAUD | SP_DATABITS | SP_STOPBITS | SP_HANDSHAKING | SP_PARITY_CHECK |
                              SP_RLSD;
    Result.dwSettableBaud = 0x0007FFFF | BAUD_USER;
    Result.wSettableData = DATABITS_5 | DATABITS_6 | DATABITS_7 | DATABITS_8;
    Result.wSettableStopParity =
        STOPBITS_10 | STOPBITS_15 | STOPBITS_20 | PARITY_NONE | PARITY_ODD | PARITY_EVEN | PARITY_MARK | PARITY_SPACE;
    return true;
}

} // namespace serial

#include "LinuxSerialDevice.h"

#include "LinuxLineSettings.h"
#include "SerialConstants.h"
#include "platform/core/SystemError.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/serial.h>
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
    return std::unique_ptr<LinuxSerialDevice>(new LinuxSerialDevice(fd, Path));
}

LinuxSerialDevice::LinuxSerialDevice(int Fd, std::string Path) : FFd(Fd), FPath(std::move(Path)) {}

LinuxSerialDevice::~LinuxSerialDevice()
{
    if (FRs485)
        SetRs485(false);
    ioctl(FFd, TIOCNXCL);
    close(FFd); // also drops the flock
}

bool LinuxSerialDevice::SetQueueSizes(std::uint32_t InputSize, std::uint32_t OutputSize)
{
    // The kernel's tty queues have fixed sizes; the recommended sizes are kept for the
    // "80 % full" event and the queue queries.
    std::lock_guard lock(FMutex);
    FInputSize = InputSize;
    FOutputSize = OutputSize;
    return true;
}

bool LinuxSerialDevice::SetTimeouts(const Timeouts& Value)
{
    std::lock_guard lock(FMutex);
    FTimeouts = Value;
    return true;
}

bool LinuxSerialDevice::SetEventMask(std::uint32_t Mask)
{
    std::lock_guard lock(FMutex);
    FEventMask = Mask;
    return true;
}

bool LinuxSerialDevice::Purge(std::uint32_t Flags)
{
    const bool input = Flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    const bool output = Flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (!input && !output)
        return true;
    const int queue = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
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
    if (ioctl(FFd, FIONREAD, &waiting) != 0)
        return Fail();
    Result.InQueue = static_cast<std::uint32_t>(waiting);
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
    Result = CommProperties();
    Result.wPacketLength = sizeof(CommProperties);
    Result.wPacketVersion = 2;
    Result.dwServiceMask = SP_SERIALCOMM;
    Result.dwMaxBaud = BAUD_USER;
    Result.dwProvSubType = PST_RS232;
    Result.dwProvCapabilities = PCF_RTSCTS | PCF_RLSD | PCF_PARITY_CHECK | PCF_XONXOFF | PCF_SETXCHAR |
                                PCF_INTTIMEOUTS | PCF_SPECIALCHARS;
    Result.dwSettableParams = SP_PARITY | SP_BAUD | SP_DATABITS | SP_STOPBITS | SP_HANDSHAKING | SP_PARITY_CHECK |
                              SP_RLSD;
    Result.dwSettableBaud = 0x0007FFFF | BAUD_USER;
    Result.wSettableData = DATABITS_5 | DATABITS_6 | DATABITS_7 | DATABITS_8;
    Result.wSettableStopParity =
        STOPBITS_10 | STOPBITS_15 | STOPBITS_20 | PARITY_NONE | PARITY_ODD | PARITY_EVEN | PARITY_MARK | PARITY_SPACE;
    std::lock_guard lock(FMutex);
    Result.dwCurrentTxQueue = FOutputSize;
    Result.dwCurrentRxQueue = FInputSize;
    return true;
}

} // namespace serial

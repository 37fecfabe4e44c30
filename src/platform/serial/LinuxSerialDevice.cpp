#include "LinuxSerialDevice.h"

#include "SerialConstants.h"
#include "platform/core/SystemError.h"

#include <cerrno>

#include <fcntl.h>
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
    return true;
}

} // namespace serial

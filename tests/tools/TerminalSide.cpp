/*
 * Opens the far end of a talker's line the way a terminal program would, then moves bytes through
 * it. The constructor resolves the COM name, opens the device non-blocking, takes an flock and
 * TIOCEXCL so no one else can hold it, and switches it to raw mode; the destructor drops the
 * exclusive mode and closes it. The member ReadUntil forwards to the free ReadUntil, which polls
 * and reads until its predicate holds or a deadline passes. HoldsWholeEpoch looks for a GGA
 * followed by a ZDA that ends in CR LF.
 */
#include "TerminalSide.h"

#include "platform/serial/DeviceNamespace.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace testing_support {

TerminalSide::TerminalSide(const std::string& ComName)
{
    const auto path = serial::ResolveDeviceName(ComName);
    if (!path)
        throw std::runtime_error(ComName + " stands for nothing");
    FFd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FFd < 0)
        throw std::system_error(errno, std::generic_category(), "open " + path->string());
    // LOCK_NB makes the lock fail at once when someone else holds the file. The descriptor is
    // closed here because no destructor runs for a constructor that throws.
    if (flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        close(FFd);
        throw std::system_error(error, std::generic_category(), "flock " + path->string());
    }
    ioctl(FFd, TIOCEXCL);
    termios raw{};
    tcgetattr(FFd, &raw);
    // Raw mode lets bytes pass unchanged, with no echo or line editing. The results of tcgetattr
    // and tcsetattr are not checked.
    cfmakeraw(&raw);
    tcsetattr(FFd, TCSANOW, &raw);
}

TerminalSide::~TerminalSide()
{
    ioctl(FFd, TIOCNXCL);
    close(FFd);
}

int TerminalSide::Waiting() const
{
    int count = 0;
    if (ioctl(FFd, TIOCINQ, &count) != 0)
        throw std::system_error(errno, std::generic_category(), "TIOCINQ");
    return count;
}

std::string TerminalSide::ReadUntil(const std::function<bool(const std::string&)>& Done,
                                    std::chrono::milliseconds Timeout)
{
    return testing_support::ReadUntil(FFd, Done, Timeout);
}

std::string ReadUntil(int Fd, const std::function<bool(const std::string&)>& Done, std::chrono::milliseconds Timeout)
{
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    // Done is asked before any read, so a Done that holds for empty text returns "" at once.
    while (!Done(received)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{Fd, POLLIN, 0};
        // duration_cast truncates, so 5.7 ms left becomes 5; the added millisecond stops the poll
        // ending just short of the deadline. A timeout or poll error only loops back to recheck
        // the deadline.
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(Fd, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return received;
}

void TerminalSide::Write(const std::string& Bytes)
{
    if (write(FFd, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()))
        throw std::system_error(errno, std::generic_category(), "write");
}

bool HoldsWholeEpoch(const std::string& Received)
{
    const std::size_t gga = Received.find("$GPGGA");
    if (gga == std::string::npos)
        return false;
    const std::size_t zda = Received.find("$GPZDA", gga);
    // The ZDA is searched only after the first GGA, so a ZDA that comes earlier does not count.
    // "$GPGGA...\r\n$GPZDA,..." with no CR LF after the ZDA gives false.
    return zda != std::string::npos && Received.find("\r\n", zda) != std::string::npos;
}

} // namespace testing_support

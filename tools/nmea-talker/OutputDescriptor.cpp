#include "OutputDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talker {
namespace {

std::optional<struct stat> Status(int Fd)
{
    struct stat status {};
    if (fstat(Fd, &status) != 0)
        return std::nullopt;
    return status;
}

// Opening a pseudo-terminal's master anew would make a new pseudo-terminal.
bool PseudoTerminalMaster(int Fd)
{
    unsigned number = 0;
    return ioctl(Fd, TIOCGPTN, &number) == 0;
}

// A description of the terminal Fd of the talker's own, non-blocking; none when the
// terminal cannot be opened anew, as itself.
serial::OwnedFd OwnDescription(int Fd, const struct stat& Terminal)
{
    if (PseudoTerminalMaster(Fd))
        return serial::OwnedFd();
    const std::string path = "/proc/self/fd/" + std::to_string(Fd);
    serial::OwnedFd own(open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const auto opened = own ? Status(own.Get()) : std::nullopt;
    if (!opened || opened->st_rdev != Terminal.st_rdev)
        return serial::OwnedFd();
    return own;
}

// The reader has gone or the descriptor failed; EAGAIN and EINTR only ask for a wait.
std::optional<std::size_t> Taken(ssize_t Written)
{
    if (Written >= 0)
        return static_cast<std::size_t>(Written);
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    return std::nullopt;
}

} // namespace

OutputDescriptor::OutputDescriptor(int Fd) : FFd(Fd)
{
    const auto status = Status(Fd);
    if (!status)
        return;
    if (S_ISSOCK(status->st_mode)) {
        FWay = Way::Send;
    } else if (isatty(Fd)) {
        FOwn = OwnDescription(Fd, *status);
        FWay = FOwn ? Way::OwnDescription : Way::Bytes;
    }
}

std::optional<std::size_t> OutputDescriptor::Write(std::string_view Text)
{
    switch (FWay) {
    case Way::Send:
        return Taken(send(FFd, Text.data(), Text.size(), MSG_DONTWAIT | MSG_NOSIGNAL));
    case Way::OwnDescription:
        return Taken(write(FOwn.Get(), Text.data(), Text.size()));
    case Way::Pieces:
        return WriteWhenReady(Text, PIPE_BUF);
    case Way::Bytes:
        // A terminal that polls writable has room for a byte at least.
        return WriteWhenReady(Text, 1);
    }
    return std::nullopt;
}

std::optional<std::size_t> OutputDescriptor::WriteWhenReady(std::string_view Text, std::size_t Most)
{
    pollfd out{FFd, POLLOUT, 0};
    if (poll(&out, 1, 0) <= 0)
        return 0;
    return Taken(write(FFd, Text.data(), std::min(Text.size(), Most)));
}

} // namespace talker

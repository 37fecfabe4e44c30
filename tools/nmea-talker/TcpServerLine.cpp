#include "TcpServerLine.h"

#include "platform/core/SystemError.h"
#include "platform/serial/SocketAddress.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace talker {
namespace {

// Clients that may wait while one is served.
constexpr int waitingClients = 4;

[[noreturn]] void Fail(int Error, const std::string& What)
{
    throw std::system_error(Error, std::generic_category(), What);
}

// A program on this machine reaches "any address" through the loopback one.
serial::HostPort Reachable(serial::HostPort Bound)
{
    if (Bound.Host == "0.0.0.0")
        Bound.Host = "127.0.0.1";
    else if (Bound.Host == "::")
        Bound.Host = "::1";
    return Bound;
}

} // namespace

TcpServerLine::TcpServerLine(const serial::HostPort& Address)
{
    const std::string where = serial::FormatHostPort(Address);
    std::vector<serial::SocketAddress> addresses;
    if (!serial::LookUp(Address, SOCK_STREAM, true, addresses))
        throw std::runtime_error("cannot find the host " + Address.Host);
    const serial::SocketAddress& address = addresses.front();
    FListener = serial::OwnedFd(socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!FListener)
        Fail(errno, "cannot make a TCP socket");
    // A talker started again at once may take the port its predecessor left.
    const int yes = 1;
    setsockopt(FListener.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(FListener.Get(), address.Get(), address.Length) != 0 || listen(FListener.Get(), waitingClients) != 0)
        Fail(errno, "cannot listen on " + where);
    serial::SocketAddress bound;
    if (!serial::LocalAddress(FListener.Get(), bound))
        Fail(GetLastError(), "cannot read the address of " + where);
    FName = serial::FormatNetworkName({serial::Transport::Tcp, Reachable(serial::NumericHostPort(bound))});
}

bool TcpServerLine::FarEndOpen()
{
    if (FClient && !ClientGone())
        return true;
    // Nobody waiting (EAGAIN), or one who gave up before being taken: look again later.
    FClient = serial::OwnedFd(accept4(FListener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    return static_cast<bool>(FClient);
}

bool TcpServerLine::ClientGone() const
{
    pollfd state{FClient.Get(), POLLRDHUP, 0};
    if (poll(&state, 1, 0) <= 0)
        return false;
    if (state.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    // It has closed its end; what it sent before is shown first.
    int unread = 0;
    return (state.revents & POLLRDHUP) && ioctl(FClient.Get(), FIONREAD, &unread) == 0 && unread == 0;
}

} // namespace talker

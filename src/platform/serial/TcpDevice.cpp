#include "TcpDevice.h"

#include "OwnedFd.h"
#include "SocketAddress.h"
#include "platform/core/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace serial {
namespace {

using Clock = std::chrono::steady_clock;

// How long an open may take to connect, over all the addresses of the host.
constexpr auto connectTimeout = std::chrono::seconds(3);

// A peer that vanished without closing (power cut, cable pulled) shows as a hang-up
// after this much silence and these unanswered probes, instead of never.
constexpr int keepAliveIdleSeconds = 10;
constexpr int keepAliveIntervalSeconds = 5;
constexpr int keepAliveProbes = 3;

// The error of connecting Fd to Address by Deadline: 0 when connected.
int Connect(int Fd, const SocketAddress& Address, Clock::time_point Deadline)
{
    if (connect(Fd, Address.Get(), Address.Length) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd wait{Fd, POLLOUT, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return errno;
        if (ready > 0)
            break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

void SetOption(int Fd, int Level, int Name, int Value)
{
    // Each only makes the connection behave better; one the system refuses is no reason
    // to give up a connection that works.
    setsockopt(Fd, Level, Name, &Value, sizeof Value);
}

void Tune(int Fd)
{
    // What the user types goes out at once, not when the previous bytes are answered.
    SetOption(Fd, IPPROTO_TCP, TCP_NODELAY, 1);
    SetOption(Fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    SetOption(Fd, IPPROTO_TCP, TCP_KEEPIDLE, keepAliveIdleSeconds);
    SetOption(Fd, IPPROTO_TCP, TCP_KEEPINTVL, keepAliveIntervalSeconds);
    SetOption(Fd, IPPROTO_TCP, TCP_KEEPCNT, keepAliveProbes);
}

} // namespace

std::unique_ptr<TcpDevice> TcpDevice::Open(const std::string& Name, const HostPort& Server)
{
    std::vector<SocketAddress> addresses;
    if (!LookUp(Server, SOCK_STREAM, false, addresses))
        return nullptr;
    const auto deadline = Clock::now() + connectTimeout;
    int error = ETIMEDOUT;
    for (const SocketAddress& address : addresses) {
        OwnedFd fd(socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
        error = fd ? Connect(fd.Get(), address, deadline) : errno;
        if (error == 0) {
            Tune(fd.Get());
            return std::unique_ptr<TcpDevice>(new TcpDevice(fd.Release(), Name));
        }
        if (Clock::now() >= deadline)
            break;
    }
    SetLastError(error);
    return nullptr;
}

NetworkDevice::Receipt TcpDevice::ReceiveLocked(char* Into, std::size_t Room, std::size_t& Count)
{
    for (;;) {
        const ssize_t n = recv(SocketFd(), Into, Room, MSG_DONTWAIT);
        if (n > 0) {
            Count = static_cast<std::size_t>(n);
            return Receipt::Data;
        }
        if (n == 0)
            return Receipt::HungUp;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return Receipt::Nothing;
        SetLastError(errno);
        return Receipt::Failed;
    }
}

bool TcpDevice::SendLocked(const char* Data, std::uint32_t Count, std::uint32_t& Done)
{
    while (Done < Count) {
        // No SIGPIPE for a peer that has gone: the error says so.
        const ssize_t n = send(SocketFd(), Data + Done, Count - Done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            Done += static_cast<std::uint32_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            break;
        SetLastError(errno);
        return false;
    }
    return true;
}

std::uint32_t TcpDevice::UnsentLocked() const
{
    int unsent = 0;
    if (ioctl(SocketFd(), SIOCOUTQNSD, &unsent) != 0)
        return 0;
    return static_cast<std::uint32_t>(std::max(unsent, 0));
}

bool TcpDevice::EndedByPollError(short)
{
    // A reset or a hang-up ends the connection for good.
    return true;
}

} // namespace serial

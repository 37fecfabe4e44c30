#include "UdpDevice.h"

#include "OwnedFd.h"
#include "platform/core/SystemError.h"

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>

namespace serial {
namespace {

// The largest payload one datagram carries over IPv4.
constexpr std::uint32_t largestPayload = 65507;

// A socket bound to Address; its error (0 when bound) in Error.
OwnedFd Bind(const SocketAddress& Address, int& Error)
{
    OwnedFd fd(socket(Address.Family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!fd) {
        Error = errno;
        return fd;
    }
    // Any address of an IPv6 socket takes IPv4 datagrams too, so "udp://:PORT" hears both.
    if (Address.Family() == AF_INET6) {
        const int no = 0;
        setsockopt(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    }
    // No SO_REUSEADDR: the port is ours alone while open, as a serial device is.
    Error = bind(fd.Get(), Address.Get(), Address.Length) == 0 ? 0 : errno;
    return Error == 0 ? std::move(fd) : OwnedFd();
}

// Every address of the machine: IPv6's (with IPv4 in it) first, IPv4's where the
// system has no IPv6.
std::vector<SocketAddress> AnyAddress(std::uint16_t Port)
{
    SocketAddress v6;
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&v6.Storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_any;
    in6->sin6_port = htons(Port);
    v6.Length = sizeof(sockaddr_in6);
    SocketAddress v4;
    auto* in4 = reinterpret_cast<sockaddr_in*>(&v4.Storage);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_ANY);
    in4->sin_port = htons(Port);
    v4.Length = sizeof(sockaddr_in);
    return {v6, v4};
}

} // namespace

std::unique_ptr<UdpDevice> UdpDevice::Open(const std::string& Name, const HostPort& Local)
{
    std::vector<SocketAddress> addresses;
    if (Local.Host.empty())
        addresses = AnyAddress(Local.Port);
    else if (!LookUp(Local, SOCK_DGRAM, true, addresses))
        return nullptr;
    int error = EADDRNOTAVAIL;
    for (const SocketAddress& address : addresses) {
        OwnedFd fd = Bind(address, error);
        if (fd)
            return std::unique_ptr<UdpDevice>(new UdpDevice(fd.Release(), Name));
        // Only a missing address family is a reason to try the next; a port in use
        // is in use for every family.
        if (error != EAFNOSUPPORT && error != EADDRNOTAVAIL)
            break;
    }
    SetLastError(error);
    return nullptr;
}

NetworkDevice::Receipt UdpDevice::ReceiveLocked(char* Into, std::size_t, std::size_t& Count)
{
    // Into holds the largest datagram: one is always read whole.
    for (;;) {
        SocketAddress sender;
        sender.Length = sizeof sender.Storage;
        const ssize_t n =
            recvfrom(SocketFd(), Into, receiveBufferSize, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender.Storage), &sender.Length);
        if (n >= 0) {
            Count = static_cast<std::size_t>(n);
            FLastSender = sender;
            return Receipt::Data;
        }
        if (errno == EINTR)
            continue;
        // Errors a datagram socket reports (an earlier reply that could not be
        // delivered) end nothing: the port goes on listening.
        return Receipt::Nothing;
    }
}

bool UdpDevice::SendLocked(const char* Data, std::uint32_t Count, std::uint32_t& Done)
{
    if (FLastSender.Length == 0) {
        // Kept, the bytes would go to a stranger who had not asked for them.
        Done = Count;
        SetLastError(EDESTADDRREQ);
        return false;
    }
    const std::uint32_t size = std::min(Count, largestPayload);
    for (;;) {
        const ssize_t n = sendto(SocketFd(), Data, size, MSG_DONTWAIT | MSG_NOSIGNAL, FLastSender.Get(), FLastSender.Length);
        if (n >= 0) {
            Done = static_cast<std::uint32_t>(n);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return true;
        SetLastError(errno);
        return false;
    }
}

bool UdpDevice::EndedByPollError(short)
{
    // An error from an earlier send is taken and the port goes on listening.
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(SocketFd(), SOL_SOCKET, SO_ERROR, &error, &length);
    return false;
}

} // namespace serial

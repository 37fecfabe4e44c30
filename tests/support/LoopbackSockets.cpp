/*
 * Provides loopback peers for network tests, built on POSIX sockets: a TCP listener and
 * connection, a TCP port that refuses connects, and a UDP peer. Addresses must be numeric, and a
 * colon marks IPv6. Binding to port 0 lets the system pick a port, which is read back with
 * getsockname. Every receive waits with poll up to a deadline, and failed calls throw
 * std::system_error carrying errno.
 */
#include "LoopbackSockets.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Must be called while errno still holds the failing call's code.
[[noreturn]] void Throw(const std::string& What)
{
    throw std::system_error(errno, std::generic_category(), What);
}

struct Address {
    sockaddr_storage Storage{};
    socklen_t Length = 0;
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&Storage); }
};

// Numeric hosts only: inet_pton rejects names, and that becomes std::invalid_argument. Length is
// set to the size of the chosen family's structure.
Address Make(const std::string& Host, std::uint16_t Port)
{
    Address address;
    if (Host.find(':') != std::string::npos) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address.Storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(Port);
        if (inet_pton(AF_INET6, Host.c_str(), &in6->sin6_addr) != 1)
            throw std::invalid_argument("not an IPv6 address: " + Host);
        address.Length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address.Storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(Port);
        if (inet_pton(AF_INET, Host.c_str(), &in4->sin_addr) != 1)
            throw std::invalid_argument("not an IPv4 address: " + Host);
        address.Length = sizeof(sockaddr_in);
    }
    return address;
}

// A socket of Type bound to Host at Port, or at a port the system picks when Port is
// 0; the port taken in Port.
int BoundSocket(const std::string& Host, int Type, std::uint16_t& Port, bool Reuse = false)
{
    const Address address = Make(Host, Port);
    // The socket's family follows the address. CLOEXEC keeps the descriptor from leaking into
    // programs the tests exec.
    const int fd = socket(address.Storage.ss_family, Type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Throw("socket");
    const int on = 1;
    // SO_REUSEADDR lets a listener bind a port that an earlier connection still holds in
    // TIME_WAIT.
    if (Reuse)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    Address bound;
    bound.Length = sizeof bound.Storage;
    // getsockname reads back the port really bound, which matters when Port was 0.
    if (bind(fd, address.Get(), address.Length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound.Storage), &bound.Length) != 0) {
        // close may change errno, so it is saved and restored for the message.
        const int error = errno;
        close(fd);
        errno = error;
        Throw("bind " + Host);
    }
    // The port comes back in network byte order.
    Port = ntohs(bound.Storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound.Storage)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&bound.Storage)->sin_port);
    return fd;
}

// Waits up to the deadline for Fd to be readable; false when it passed.
bool Readable(int Fd, Clock::time_point Deadline)
{
    for (;;) {
        // Rounding up means a fraction of a millisecond left still waits 1 ms instead of ending
        // the wait at once.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wait{Fd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready > 0)
            return true;
        // An interrupted poll is retried with the time left. A poll that times out loops once more
        // and then returns false.
        if (ready < 0 && errno != EINTR)
            Throw("poll");
    }
}

} // namespace

std::string UrlHost(const std::string& Address)
{
    // An IPv6 literal is bracketed for use in a URL, for example "::1" becomes "[::1]".
    return Address.find(':') != std::string::npos ? "[" + Address + "]" : Address;
}

TcpConnection::TcpConnection(int Fd) : FFd(Fd) {}

TcpConnection::~TcpConnection()
{
    Close();
}

// The moved-from connection is left at -1, so its destructor closes nothing.
TcpConnection::TcpConnection(TcpConnection&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}

void TcpConnection::Send(const std::string& Bytes)
{
    std::size_t sent = 0;
    while (sent < Bytes.size()) {
        // send may write only part, hence the loop. MSG_NOSIGNAL makes a closed peer give an error
        // instead of SIGPIPE.
        const ssize_t n = send(FFd, Bytes.data() + sent, Bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR)
            Throw("send");
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
}

// Returns fewer than Count bytes on timeout, on close or on a receive error. It can return more,
// since each read takes up to 4096 bytes.
std::string TcpConnection::Receive(std::size_t Count, std::chrono::milliseconds Timeout)
{
    std::string received;
    const auto deadline = Clock::now() + Timeout;
    while (received.size() < Count && Readable(FFd, deadline)) {
        char buffer[4096];
        // MSG_DONTWAIT leaves the waiting to poll, so the deadline bounds it.
        const ssize_t n = recv(FFd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero means the peer closed the connection.
        if (n == 0)
            break;
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EAGAIN && errno != EINTR)
            break;
    }
    return received;
}

void TcpConnection::Close()
{
    if (FFd >= 0)
        close(std::exchange(FFd, -1));
}

TcpConnection ConnectTo(const std::string& Address, std::uint16_t Port)
{
    const struct Address to = Make(Address, Port);
    const int fd = socket(to.Storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Throw("socket");
    // From here the connection owns the descriptor, so it is closed if connect throws.
    TcpConnection connection(fd);
    if (connect(fd, to.Get(), to.Length) != 0)
        Throw("connect " + Address + ":" + std::to_string(Port));
    return connection;
}

TcpListener::TcpListener(const std::string& Address, int Backlog, std::uint16_t Port) : FAddress(Address), FPort(Port)
{
    // FPort starts as the requested port and is replaced by the port the system bound.
    FFd = BoundSocket(Address, SOCK_STREAM, FPort, true);
    if (listen(FFd, Backlog) != 0) {
        close(FFd);
        Throw("listen");
    }
}

TcpListener::~TcpListener()
{
    close(FFd);
}

std::string TcpListener::Url() const
{
    return "tcp://" + UrlHost(FAddress) + ":" + std::to_string(FPort);
}

TcpConnection TcpListener::Accept(std::chrono::milliseconds Timeout)
{
    // Waits until a connection is pending, else throws runtime_error naming the URL.
    if (!Readable(FFd, Clock::now() + Timeout))
        throw std::runtime_error("no connection came to " + Url());
    const int fd = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        Throw("accept");
    return TcpConnection(fd);
}

RefusingTcpPort::RefusingTcpPort(const std::string& Address)
{
    // The socket is bound but never listens, so connects to its port are refused while it holds
    // the port.
    FFd = BoundSocket(Address, SOCK_STREAM, FPort);
}

RefusingTcpPort::~RefusingTcpPort()
{
    close(FFd);
}

UdpPeer::UdpPeer(const std::string& Address, std::uint16_t Port) : FAddress(Address), FPort(Port)
{
    FFd = BoundSocket(Address, SOCK_DGRAM, FPort);
}

UdpPeer::~UdpPeer()
{
    close(FFd);
}

void UdpPeer::SendTo(std::uint16_t Port, const std::string& Bytes)
{
    // Sends from this peer's own address to another port on the same address.
    const Address to = Make(FAddress, Port);
    if (sendto(FFd, Bytes.data(), Bytes.size(), 0, to.Get(), to.Length) != static_cast<ssize_t>(Bytes.size()))
        Throw("sendto");
}

void UdpPeer::Reply(const std::string& Bytes)
{
    // FLastSenderLength stays 0 until ReceiveUntil has taken a datagram.
    if (FLastSenderLength == 0)
        throw std::logic_error("no datagram has come to answer");
    if (sendto(FFd, Bytes.data(), Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&FLastSender),
               FLastSenderLength) != static_cast<ssize_t>(Bytes.size()))
        Throw("sendto");
}

std::string UdpPeer::ReceiveUntil(const std::function<bool(const std::string&)>& Done,
                                  std::chrono::milliseconds Timeout)
{
    std::string received;
    const auto deadline = Clock::now() + Timeout;
    // Done is checked before each wait, so a Done that holds for the empty string returns at once.
    // Datagrams are appended, which loses their boundaries.
    while (!Done(received) && Readable(FFd, deadline)) {
        char buffer[65536];
        sockaddr_storage sender{};
        socklen_t length = sizeof sender;
        const ssize_t n =
            recvfrom(FFd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &length);
        // A failed read, such as EAGAIN, just waits again until the deadline.
        if (n < 0)
            continue;
        received.append(buffer, static_cast<std::size_t>(n));
        // Remembers the sender of the latest datagram, for Reply.
        FLastSender = sender;
        FLastSenderLength = length;
    }
    return received;
}

std::string UdpPeer::Receive(std::size_t Count, std::chrono::milliseconds Timeout)
{
    return ReceiveUntil([Count](const std::string& Received) { return Received.size() >= Count; }, Timeout);
}

std::uint16_t FreeUdpPort(const std::string& Address)
{
    std::uint16_t port = 0;
    // The socket is closed at once, so another socket may take the port before the caller binds
    // it.
    close(BoundSocket(Address, SOCK_DGRAM, port));
    return port;
}

} // namespace testing_support

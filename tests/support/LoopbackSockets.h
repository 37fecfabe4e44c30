#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <sys/socket.h>

// Real sockets on the loopback addresses (127.0.0.1, ::1), on ports the system picks,
// for tests that play the far end of a network source.
namespace testing_support {

// One end of a TCP connection.
class TcpConnection {
public:
    explicit TcpConnection(int Fd);
    ~TcpConnection();
    TcpConnection(TcpConnection&& Other) noexcept;
    TcpConnection& operator=(TcpConnection&&) = delete;

    int Fd() const { return FFd; }
    void Send(const std::string& Bytes);
    // What comes until Count bytes have, the peer closes or Timeout passes.
    std::string Receive(std::size_t Count, std::chrono::milliseconds Timeout = std::chrono::seconds(20));
    // Ends the connection: the peer sees it close.
    void Close();

private:
    int FFd;
};

// Connects to Port on Address (blocking); throws when it cannot.
TcpConnection ConnectTo(const std::string& Address, std::uint16_t Port);

// A listening TCP socket on a loopback address ("127.0.0.1" or "::1").
class TcpListener {
public:
    // Backlog as listen(2) takes it: 0 lets one connection wait for acceptance. Port 0
    // takes a free one. Its port can be taken again by the next listener while a
    // connection that ended there lingers, as a server that restarts does.
    explicit TcpListener(const std::string& Address = "127.0.0.1", int Backlog = 4, std::uint16_t Port = 0);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t Port() const { return FPort; }
    // "tcp://127.0.0.1:40123", "tcp://[::1]:40123".
    std::string Url() const;
    // The next connection, waiting up to Timeout; throws when none comes.
    TcpConnection Accept(std::chrono::milliseconds Timeout = std::chrono::seconds(20));

private:
    int FFd = -1;
    std::string FAddress;
    std::uint16_t FPort = 0;
};

// A TCP port of a loopback address that is taken but where nobody listens: a
// connection to it is refused, and no other program can start listening there.
class RefusingTcpPort {
public:
    explicit RefusingTcpPort(const std::string& Address = "127.0.0.1");
    ~RefusingTcpPort();
    RefusingTcpPort(const RefusingTcpPort&) = delete;
    RefusingTcpPort& operator=(const RefusingTcpPort&) = delete;

    std::uint16_t Port() const { return FPort; }

private:
    int FFd = -1;
    std::uint16_t FPort = 0;
};

// A UDP socket bound to a loopback address, on Port or on one the system picks.
class UdpPeer {
public:
    explicit UdpPeer(const std::string& Address = "127.0.0.1", std::uint16_t Port = 0);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    int Fd() const { return FFd; }
    std::uint16_t Port() const { return FPort; }
    // One datagram to Port on the same address.
    void SendTo(std::uint16_t Port, const std::string& Bytes);
    // One datagram to the sender of the last one received.
    void Reply(const std::string& Bytes);
    // The datagrams that come, joined, until Done holds for them or Timeout passes.
    std::string ReceiveUntil(const std::function<bool(const std::string&)>& Done,
                             std::chrono::milliseconds Timeout = std::chrono::seconds(20));
    // The datagrams that come, joined, until they hold Count bytes or Timeout passes.
    std::string Receive(std::size_t Count, std::chrono::milliseconds Timeout = std::chrono::seconds(20));

private:
    int FFd = -1;
    std::string FAddress;
    std::uint16_t FPort = 0;
    sockaddr_storage FLastSender{};
    socklen_t FLastSenderLength = 0;
};

// A UDP port of Address that was free a moment ago (the system picked it), for a
// program that binds it itself.
std::uint16_t FreeUdpPort(const std::string& Address = "127.0.0.1");

// "[::1]" for an IPv6 address, the address itself otherwise: as a URL writes it.
std::string UrlHost(const std::string& Address);

} // namespace testing_support

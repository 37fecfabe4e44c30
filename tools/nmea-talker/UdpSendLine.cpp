#include "UdpSendLine.h"

#include "platform/serial/SocketAddress.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <netinet/in.h>

namespace talker {
namespace {

[[noreturn]] void Fail(int Error, const std::string& What)
{
    throw std::system_error(Error, std::generic_category(), What);
}

} // namespace

UdpSendLine::UdpSendLine(const serial::HostPort& Destination)
{
    const std::string where = serial::FormatHostPort(Destination);
    std::vector<serial::SocketAddress> addresses;
    if (!serial::LookUp(Destination, SOCK_DGRAM, false, addresses))
        throw std::runtime_error("cannot find the host " + Destination.Host);
    const serial::SocketAddress& address = addresses.front();
    FSocket = serial::OwnedFd(socket(address.Family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!FSocket)
        Fail(errno, "cannot make a UDP socket");
    // Allowed to send to a broadcast address; connected, so that only the destination
    // is heard and plain writes send.
    const int yes = 1;
    setsockopt(FSocket.Get(), SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    if (connect(FSocket.Get(), address.Get(), address.Length) != 0)
        Fail(errno, "cannot send to " + where);
    FName = serial::FormatNetworkName({serial::Transport::Udp, serial::NumericHostPort(address)});
}

bool UdpSendLine::FarEndOpen()
{
    // Nothing listening at the destination is the usual state, not a fault.
    int refusal = 0;
    socklen_t size = sizeof refusal;
    getsockopt(FSocket.Get(), SOL_SOCKET, SO_ERROR, &refusal, &size);
    return true;
}

} // namespace talker

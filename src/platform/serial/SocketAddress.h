#pragma once

#include "NetworkName.h"

#include <vector>

#include <sys/socket.h>

namespace serial {

// One address a socket can connect or bind to.
struct SocketAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;

    int Family() const noexcept { return Storage.ss_family; }
    const sockaddr* Get() const noexcept { return reinterpret_cast<const sockaddr*>(&Storage); }
};

// The addresses Endpoint stands for, for sockets of SocketType (SOCK_STREAM or
// SOCK_DGRAM), in the resolver's order of preference; Passive for binding, where an
// empty host is any address. False with LastError ENOENT when the host stands for
// nothing. Names under ".invalid" are answered at once: they never resolve, and
// asking a name server that cannot be reached would only make the caller wait.
bool LookUp(const HostPort& Endpoint, int SocketType, bool Passive, std::vector<SocketAddress>& Result);

// The numeric host and port of an address ("127.0.0.1", 10110).
HostPort NumericHostPort(const SocketAddress& Address);

// The local address a socket is bound to; false with LastError on failure.
bool LocalAddress(int Fd, SocketAddress& Result);

} // namespace serial

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Network sources in the device namespace. "tcp://HOST:PORT" connects to a server that
// serves NMEA; "udp://:PORT" or "udp://ADDRESS:PORT" listens for its datagrams. HOST is
// a name, an IPv4 address or an IPv6 address in brackets ("tcp://[::1]:10110").
namespace serial {

enum class Transport { Tcp, Udp };

// A host and a port. Host is a name or an address without brackets; empty means any
// address of this machine.
struct HostPort {
    std::string Host;
    std::uint16_t Port = 0;

    bool operator==(const HostPort&) const = default;
};

struct NetworkName {
    Transport Kind = Transport::Tcp;
    HostPort Endpoint;

    bool operator==(const NetworkName&) const = default;
};

// Whether Text is meant as a network name: it starts with "tcp://" or "udp://" (the
// scheme in any letter case), well formed or not.
bool IsNetworkName(std::string_view Text);

// "HOST:PORT", "[IPV6]:PORT" or ":PORT", with a port from 0 to 65535; nullopt when
// Text is none of these.
std::optional<HostPort> ParseHostPort(std::string_view Text);

// The source a network name stands for; nullopt when it is malformed: no port or port
// 0, anything after the port, or a TCP name without a host.
std::optional<NetworkName> ParseNetworkName(std::string_view Text);

// "HOST:PORT", an IPv6 address in brackets; ":PORT" for any address.
std::string FormatHostPort(const HostPort& Value);

// "tcp://HOST:PORT" or "udp://HOST:PORT".
std::string FormatNetworkName(const NetworkName& Value);

} // namespace serial

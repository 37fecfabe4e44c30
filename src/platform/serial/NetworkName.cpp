#include "NetworkName.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace serial {
namespace {

// Both schemes are six characters long, so ParseNetworkName strips either one with
// tcpScheme.size().
constexpr std::string_view tcpScheme = "tcp://";
constexpr std::string_view udpScheme = "udp://";

bool StartsWithIgnoringCase(std::string_view Text, std::string_view Prefix)
{
    return Text.size() >= Prefix.size() &&
           std::equal(Prefix.begin(), Prefix.end(), Text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::optional<std::uint16_t> ParsePort(std::string_view Digits)
{
    // At most five digits keeps the value inside unsigned, and no sign or space gets through; the
    // range check below then refuses 65536 to 99999.
    if (Digits.empty() || Digits.size() > 5 || !std::all_of(Digits.begin(), Digits.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    unsigned value = 0;
    std::from_chars(Digits.data(), Digits.data() + Digits.size(), value);
    if (value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Characters no host name or address has; they would make the text mean something
// else to a resolver or to a reader of the link.
bool PlainHost(std::string_view Host)
{
    return std::none_of(Host.begin(), Host.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= ' ' || u == 0x7F || c == '/' || c == '@' || c == '?' || c == '#' || c == '[' || c == ']';
    });
}

} // namespace

bool IsNetworkName(std::string_view Text)
{
    return StartsWithIgnoringCase(Text, tcpScheme) || StartsWithIgnoringCase(Text, udpScheme);
}

std::optional<HostPort> ParseHostPort(std::string_view Text)
{
    std::string_view host;
    std::string_view rest;
    // "[::1]:10110" gives close 4, host "::1" and rest ":10110"; a bracketed host with no colon,
    // such as "[abc]:1", is refused.
    if (Text.starts_with('[')) {
        // Brackets keep an IPv6 address's colons apart from the port's.
        const std::size_t close = Text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = Text.substr(1, close - 1);
        rest = Text.substr(close + 1);
        if (host.find(':') == std::string_view::npos)
            return std::nullopt;
    } else {
        // Without brackets the first colon ends the host, so "a:b:1" leaves "b:1" for ParsePort,
        // which refuses it; ":10110" gives an empty host.
        const std::size_t colon = Text.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        host = Text.substr(0, colon);
        rest = Text.substr(colon);
    }
    if (!rest.starts_with(':') || !PlainHost(host))
        return std::nullopt;
    const auto port = ParsePort(rest.substr(1));
    if (!port)
        return std::nullopt;
    return HostPort{std::string(host), *port};
}

std::optional<NetworkName> ParseNetworkName(std::string_view Text)
{
    if (!IsNetworkName(Text))
        return std::nullopt;
    const Transport kind = StartsWithIgnoringCase(Text, tcpScheme) ? Transport::Tcp : Transport::Udp;
    const auto endpoint = ParseHostPort(Text.substr(tcpScheme.size()));
    // An empty host is accepted for UDP, where it means any local address, but TCP needs a host to
    // connect to.
    if (!endpoint || endpoint->Port == 0 || (kind == Transport::Tcp && endpoint->Host.empty()))
        return std::nullopt;
    return NetworkName{kind, *endpoint};
}

std::string FormatHostPort(const HostPort& Value)
{
    const bool brackets = Value.Host.find(':') != std::string::npos;
    return (brackets ? "[" + Value.Host + "]" : Value.Host) + ":" + std::to_string(Value.Port);
}

std::string FormatNetworkName(const NetworkName& Value)
{
    return std::string(Value.Kind == Transport::Tcp ? tcpScheme : udpScheme) + FormatHostPort(Value.Endpoint);
}

} // namespace serial

/*
 * Turns the texts of --tcp-listen and --udp-send into serial::HostPort values, throwing UsageError
 * with the expected form when a text does not fit.
 */
#include "NetworkOptions.h"

#include "Options.h"

#include <algorithm>
#include <cctype>

namespace talker {

serial::HostPort ParseListenAddress(const std::string& Text)
{
    // Only this machine's programs are served unless an address says otherwise.
    const bool portAlone = !Text.empty() && Text.size() <= 5 &&
                           std::all_of(Text.begin(), Text.end(), [](unsigned char c) { return std::isdigit(c); });
    const auto address = serial::ParseHostPort(portAlone ? "127.0.0.1:" + Text : Text);
    if (!address)
        throw UsageError("--tcp-listen wants PORT or ADDRESS:PORT (an IPv6 address in brackets), not '" + Text + "'");
    return *address;
}

serial::HostPort ParseSendAddress(const std::string& Text)
{
    const auto address = serial::ParseHostPort(Text);
    // Unlike a listen address, a destination needs both a host and a nonzero port.
    if (!address || address->Host.empty() || address->Port == 0)
        throw UsageError("--udp-send wants HOST:PORT (an IPv6 address in brackets), not '" + Text + "'");
    return *address;
}

} // namespace talker

/*
 * Turns host and port pairs into socket addresses and addresses back into numeric host and port,
 * reporting failures through SetLastError. LookUp answers names under the invalid domain at once
 * and otherwise asks getaddrinfo, copying each usable entry into a fixed-size SocketAddress.
 * NumericHostPort and LocalAddress wrap getnameinfo and getsockname.
 */
#include "SocketAddress.h"

#include "platform/core/SystemError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include <netdb.h>

namespace serial {
namespace {

// The reserved top-level domain whose names never resolve.
bool UnderInvalidDomain(std::string Host)
{
    // The check ignores case and trailing dots, so "Host.INVALID." and "invalid" match while
    // "notinvalid" does not.
    std::transform(Host.begin(), Host.end(), Host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (Host.ends_with('.'))
        Host.pop_back();
    return Host == "invalid" || Host.ends_with(".invalid");
}

// Frees the getaddrinfo list on every return path of LookUp.
struct AddressInfoList {
    addrinfo* List = nullptr;
    ~AddressInfoList()
    {
        if (List)
            freeaddrinfo(List);
    }
};

} // namespace

bool LookUp(const HostPort& Endpoint, int SocketType, bool Passive, std::vector<SocketAddress>& Result)
{
    Result.clear();
    if (UnderInvalidDomain(Endpoint.Host)) {
        SetLastError(ENOENT);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SocketType;
    // No AI_ADDRCONFIG: it hides the loopback addresses on a machine without network.
    hints.ai_flags = AI_NUMERICSERV | (Passive ? AI_PASSIVE : 0);
    const std::string port = std::to_string(Endpoint.Port);
    AddressInfoList found;
    // An empty host is passed as null, which gives the wildcard address when passive and the
    // loopback address otherwise.
    const int status = getaddrinfo(Endpoint.Host.empty() ? nullptr : Endpoint.Host.c_str(), port.c_str(), &hints,
                                   &found.List);
    // Only EAI_SYSTEM with a nonzero errno keeps that errno. Every other failure becomes ENOENT.
    if (status != 0) {
        // Every way of not finding the host is a device that is not there.
        SetLastError(status == EAI_SYSTEM && errno != 0 ? errno : ENOENT);
        return false;
    }
    for (const addrinfo* entry = found.List; entry; entry = entry->ai_next) {
        SocketAddress address;
        // Entries larger than sockaddr_storage are skipped rather than cut short. If every entry
        // is skipped, the call fails with ENOENT.
        if (entry->ai_addrlen > sizeof address.Storage)
            continue;
        std::memcpy(&address.Storage, entry->ai_addr, entry->ai_addrlen);
        address.Length = entry->ai_addrlen;
        Result.push_back(address);
    }
    if (Result.empty())
        SetLastError(ENOENT);
    return !Result.empty();
}

HostPort NumericHostPort(const SocketAddress& Address)
{
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    // Any getnameinfo failure gives an empty HostPort.
    if (getnameinfo(Address.Get(), Address.Length, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    // NI_NUMERICSERV makes the port a decimal string, which stoul parses.
    return {host, static_cast<std::uint16_t>(std::stoul(port))};
}

bool LocalAddress(int Fd, SocketAddress& Result)
{
    // Length goes in as the storage size and comes back as the bound address's actual size.
    Result.Length = sizeof Result.Storage;
    if (getsockname(Fd, reinterpret_cast<sockaddr*>(&Result.Storage), &Result.Length) != 0) {
        SetLastError(errno);
        return false;
    }
    return true;
}

} // namespace serial

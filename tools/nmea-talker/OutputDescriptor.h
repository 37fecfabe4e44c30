#pragma once

#include "platform/serial/OwnedFd.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace talker {

// An output descriptor the talker shares with others (its standard output or error),
// written without ever waiting and without changing its flags: O_NONBLOCK on a shared
// description would change it for the shell too. A socket is written with
// MSG_DONTWAIT; a terminal through a description of the talker's own, opened anew
// and non-blocking, as a terminal takes less than poll promises; anything else (a
// pipe, a file) PIPE_BUF bytes at a time once poll says it takes bytes, which a pipe
// then takes without waiting. A terminal that cannot be opened anew (a
// pseudo-terminal's master, or one the user may not open) is written a byte at a time.
class OutputDescriptor {
public:
    // Fd stays open and keeps its flags.
    explicit OutputDescriptor(int Fd);

    // The descriptor to poll for POLLOUT.
    int Fd() const { return FOwn ? FOwn.Get() : FFd; }

    // Writes of Text what goes without waiting: the count taken, 0 when the reader
    // must make room first, nullopt when it has gone or the descriptor failed.
    std::optional<std::size_t> Write(std::string_view Text);

private:
    enum class Way { Send, OwnDescription, Pieces, Bytes };

    std::optional<std::size_t> WriteWhenReady(std::string_view Text, std::size_t Most);

    int FFd;
    serial::OwnedFd FOwn;
    Way FWay = Way::Pieces;
};

} // namespace talker

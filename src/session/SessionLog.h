#pragma once

#include "Record.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace session {

// Turns the blocks a port receives and sends, and its events, into records. A record of
// bytes ends after a line end (LF, CR LF, or a CR that something other than LF
// follows), after Quiet without more bytes in its direction, or at MostBytes; so the
// same bytes give the same records however they were split into blocks. A record takes
// the time of the block that brought its first byte. Records reach the sink in the
// order of their times: bytes or an event in one direction first end what the other
// has in progress.
class SessionLog {
public:
    static constexpr std::size_t MostBytes = 256;
    static constexpr std::chrono::milliseconds Quiet{200};

    using Sink = std::function<void(const Record&)>;

    explicit SessionLog(Sink Write);

    void Received(std::string_view Bytes, Time At);
    void Sent(std::string_view Bytes, Time At);
    void Event(std::string_view Text, Time At);

    // Ends each record in progress whose last bytes came Quiet or more before Now.
    void EndQuiet(Time Now);
    // Ends both records in progress, as when the recording stops.
    void EndAll();
    // When EndQuiet next ends something; nullopt while nothing is in progress.
    std::optional<Time> QuietDue() const;

private:
    struct Direction {
        session::Kind Kind;
        std::string Bytes;   // the record in progress; empty when there is none
        Time First{};
        Time Last{};
    };

    void Add(Direction& Mine, Direction& Other, std::string_view Bytes, Time At);
    void End(Direction& Side);

    Sink FWrite;
    Direction FReceived{Kind::Received, {}, {}, {}};
    Direction FSent{Kind::Sent, {}, {}, {}};
};

} // namespace session

/*
 * Gathers the bytes of each direction into records. Received and Sent pass their own Direction and
 * the other to Add, which splits a block at line ends, at MostBytes and after a quiet gap. End
 * hands a finished record to the sink and empties its Direction. Event, EndQuiet and EndAll end
 * records from outside a block.
 */
#include "SessionLog.h"

#include <algorithm>
#include <utility>

namespace session {

SessionLog::SessionLog(Sink Write) : FWrite(std::move(Write)) {}

void SessionLog::Received(std::string_view Bytes, Time At)
{
    Add(FReceived, FSent, Bytes, At);
}

void SessionLog::Sent(std::string_view Bytes, Time At)
{
    Add(FSent, FReceived, Bytes, At);
}

void SessionLog::Event(std::string_view Text, Time At)
{
    EndAll();
    FWrite(Record{At, Kind::Event, std::string(Text)});
}

// At most one direction has a record in progress: bytes in one end the other's.
void SessionLog::EndQuiet(Time Now)
{
    for (Direction* side : {&FReceived, &FSent}) {
        if (!side->Bytes.empty() && Now - side->Last >= Quiet)
            End(*side);
    }
}

void SessionLog::EndAll()
{
    End(FReceived);
    End(FSent);
}

std::optional<Time> SessionLog::QuietDue() const
{
    std::optional<Time> due;
    for (const Direction* side : {&FReceived, &FSent}) {
        // The earlier of the two deadlines, when both directions have a record in progress.
        if (!side->Bytes.empty() && (!due || side->Last + Quiet < *due))
            due = side->Last + Quiet;
    }
    return due;
}

void SessionLog::Add(Direction& Mine, Direction& Other, std::string_view Bytes, Time At)
{
    if (Bytes.empty())
        return;
    // The other direction's record is ended first, so records reach the sink in the order of their
    // times.
    End(Other);
    if (!Mine.Bytes.empty() && At - Mine.Last >= Quiet)
        End(Mine);
    std::size_t at = 0;
    while (at < Bytes.size()) {
        // A CR ends its line unless an LF follows, which may come in the next block.
        if (!Mine.Bytes.empty() && Mine.Bytes.back() == '\r' && Bytes[at] != '\n')
            End(Mine);
        if (Mine.Bytes.empty())
            Mine.First = At;
        Mine.Last = At;
        // room is never 0 here: a record that reached MostBytes was ended at the end of the
        // previous pass.
        const std::size_t room = MostBytes - Mine.Bytes.size();
        const std::string_view window = Bytes.substr(at, room);
        const std::size_t lineEnd = window.find_first_of("\r\n");
        if (lineEnd == std::string_view::npos) {
            Mine.Bytes += window;
            at += window.size();
        } else {
            Mine.Bytes += window.substr(0, lineEnd + 1);
            at += lineEnd + 1;
            if (window[lineEnd] == '\n')
                End(Mine);
        }
        if (Mine.Bytes.size() >= MostBytes)
            End(Mine);
    }
}

void SessionLog::End(Direction& Side)
{
    if (Side.Bytes.empty())
        return;
    Record item{Side.First, Side.Kind, std::move(Side.Bytes)};
    // Cleared after the move so that the Direction is sure to be empty, whatever the moved-from
    // string holds.
    Side.Bytes.clear();
    FWrite(item);
}

} // namespace session

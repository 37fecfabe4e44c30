#pragma once

#include "OutputQueue.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace talker {

// The talker's lines on standard error: the ready line, the damage reports, how it
// stopped. They wait for a reader who is behind, up to MostWaiting bytes; while that
// much waits, further lines are left out, and the next line that finds room again is
// preceded by one that counts them: "nmea-talker: 12 status lines left out: standard
// error was not read". The talker goes on talking either way.
class StatusLines {
public:
    static constexpr std::size_t MostWaiting = std::size_t{1} << 20;
    // How long the last lines wait for a reader who is behind, once the talker stops.
    static constexpr std::chrono::milliseconds StopPatience{250};

    // Fd stays open and keeps its flags: it may be shared with the shell.
    explicit StatusLines(int Fd) : FOut(Fd) {}

    // Queues Line (a '\n' is added) and writes what the reader takes now.
    void Add(const std::string& Line);
    // The queue to poll and write while the talker talks.
    OutputQueue& Output() { return FOut; }
    // Writes what waits as the reader takes it, for StopPatience at most.
    void Finish();

private:
    bool Fits(std::size_t Bytes) const { return FOut.WaitingBytes() + Bytes <= MostWaiting; }
    std::string LeftOutLine() const;

    OutputQueue FOut;
    std::size_t FLeftOut = 0;
};

} // namespace talker

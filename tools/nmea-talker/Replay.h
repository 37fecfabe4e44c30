#pragma once

#include "ByteSource.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace talker {

class StopSignals;

// Leaves in LogText, in place, only the device output of a recorded NMEA log: one
// sentence a line, each ending in '\n' alone whatever the file used. Lines starting
// with '#' are the recorder's notes and blank lines are nothing; both are left out.
// Returns how many sentences it holds. Throws StopRequested when a stop signal of Stops
// (when given) comes meanwhile: a large log takes a while.
std::size_t KeepSentences(std::string& LogText, StopSignals* Stops = nullptr);

// The sentences of LogText, each ending in CR LF: for a log small enough to hold so.
std::vector<std::string> ReplaySentences(std::string_view LogText);

// A log to send over and over (or Once), each sentence as soon as the line is free.
class ReplayLog : public ByteSource {
public:
    // The longest log taken: days of a receiver's output, and what a source that never
    // ends (/dev/zero, a pipe fed by yes) gives before it is refused. It is kept whole,
    // to be sent over and over.
    static constexpr std::size_t MostBytes = std::size_t{64} << 20;

    // Throws std::runtime_error when the file cannot be read, is longer than MostBytes
    // or holds no sentence, and StopRequested when a stop signal of Stops comes while
    // the file is read.
    explicit ReplayLog(const std::filesystem::path& File, bool Once = false, StopSignals* Stops = nullptr);

    // The next sentence, with CR LF, back to the first after the last.
    std::string Next(Pacer* Line) override;
    bool Exhausted() const override { return FOnce && FPasses > 0; }
    // How many sentences the log holds.
    std::size_t Size() const { return FSize; }

private:
    // The sentences as KeepSentences leaves them: a log of short lines held as a
    // string each would take many times its size.
    std::string FSentences;
    std::size_t FSize = 0;
    std::size_t FNext = 0;   // where the next sentence starts in FSentences
    bool FOnce;
    int FPasses = 0;
};

} // namespace talker

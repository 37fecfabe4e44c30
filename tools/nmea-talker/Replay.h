#pragma once

#include "ByteSource.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace talker {

class StopSignals;

// The device output in a recorded NMEA log: one entry a sentence, each ending in
// CR LF whatever the file used. Lines starting with '#' are the recorder's notes and
// blank lines are nothing; both are left out.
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

    // The next sentence, back to the first after the last.
    std::string Next(Pacer* Line) override;
    bool Exhausted() const override { return FOnce && FPasses > 0; }
    std::size_t Size() const { return FSentences.size(); }

private:
    std::vector<std::string> FSentences;
    std::size_t FNext = 0;
    bool FOnce;
    int FPasses = 0;
};

} // namespace talker

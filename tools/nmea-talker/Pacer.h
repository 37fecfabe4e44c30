#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace talker {

// The line's own clock: when each byte leaves at the chosen bit rate (ten bits a
// character), counted from the talker's start. It moves only with what is sent and
// with the idle time asked for, so a seeded run paces the same way every time.
class Pacer {
public:
    using Duration = std::chrono::nanoseconds;

    explicit Pacer(unsigned Baud);

    // When the line is free for the next byte.
    Duration LineTime() const { return FLineTime; }
    // Leaves the line idle until When (nothing happens if it is busy beyond it).
    void IdleUntil(Duration When);
    // The line carries Bytes more, starting at LineTime().
    void Send(std::size_t Bytes);

    // How many bytes to hand over at once: a 20th of a second's worth, a few times
    // what a USB serial adapter delivers at a time, so that the talker wakes only 20
    // times a second.
    std::size_t ChunkBytes() const { return FChunkBytes; }
    unsigned Baud() const { return FBaud; }

private:
    unsigned FBaud;
    std::size_t FChunkBytes;
    Duration FLineTime{0};
    std::uint64_t FRemainder = 0;   // nanoseconds * Baud not yet a whole nanosecond
};

} // namespace talker

#pragma once

#include "OutputDescriptor.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace talker {

// Text for one of the talker's shared outputs (what it shows, its status lines). Text
// is taken at once and written only as far as the reader takes it without waiting,
// so that a reader who has stopped reading holds up neither the talker nor its stop.
class OutputQueue {
public:
    // Fd stays open and keeps its flags: it may be shared with the shell.
    explicit OutputQueue(int Fd) : FOut(Fd) {}

    // What to poll for POLLOUT while text waits, then call WriteSome().
    int Fd() const { return FOut.Fd(); }
    // Whether text waits for the reader, and how much.
    bool Waiting() const { return WaitingBytes() > 0; }
    std::size_t WaitingBytes() const { return FPending.size() - FSent; }

    // Takes Text and writes what the reader takes now.
    void Add(std::string_view Text);
    // Writes what the reader takes now. What a reader that has gone would have got is
    // dropped.
    void WriteSome();
    // Writes what waits as the reader takes it, for at most Patience; what waits
    // still is dropped.
    void Flush(std::chrono::milliseconds Patience);

private:
    OutputDescriptor FOut;
    // What waits is FPending from FSent on.
    std::string FPending;
    std::size_t FSent = 0;
};

} // namespace talker

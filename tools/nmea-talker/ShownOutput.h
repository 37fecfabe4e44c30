#pragma once

#include <string>
#include <string_view>

namespace talker {

// Where the talker shows what it hears (standard output). Text is taken at once and
// written only as far as the reader takes it without waiting, so that a reader who
// has stopped reading holds up neither the talker nor its stop. While text waits, the
// talker reads no more from the line: the far end is held back, as a slow reader
// would hold it back.
class ShownOutput {
public:
    // Fd stays open and keeps its flags: it may be shared with the shell.
    explicit ShownOutput(int Fd) : FFd(Fd) {}

    int Fd() const { return FFd; }
    // Whether text waits for the reader; poll Fd() for POLLOUT, then WriteSome().
    bool Waiting() const { return !FPending.empty(); }

    // Takes Text and writes what the reader takes now.
    void Add(std::string_view Text);
    // Writes what the reader takes now. What a reader that has gone would have got is
    // dropped.
    void WriteSome();

private:
    int FFd;
    std::string FPending;
};

} // namespace talker

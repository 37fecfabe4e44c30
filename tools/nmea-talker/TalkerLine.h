#pragma once

#include <filesystem>

namespace talker {

// The talker's end of the line: a descriptor to write to and read from.
class TalkerLine {
public:
    virtual ~TalkerLine() = default;

    // Non-blocking, for reading and writing; -1 while there is none (a TCP server
    // between two clients).
    virtual int Fd() const = 0;
    // The device the COM name is to stand for.
    virtual const std::filesystem::path& DevicePath() const = 0;
    // Whether anyone is at the far end to take bytes now. Throws std::runtime_error
    // when the line is gone for good.
    virtual bool FarEndOpen() = 0;
};

} // namespace talker

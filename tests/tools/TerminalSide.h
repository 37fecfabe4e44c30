#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace testing_support {

// The far end of the talker's line, opened as the terminal program opens a COM name:
// resolved through the device namespace, exclusively (flock and TIOCEXCL; opening
// fails when another holds the lock), non-blocking, raw.
class TerminalSide {
public:
    explicit TerminalSide(const std::string& ComName);
    ~TerminalSide();
    TerminalSide(const TerminalSide&) = delete;
    TerminalSide& operator=(const TerminalSide&) = delete;

    // Bytes waiting to be read now.
    int Waiting() const;
    // Reads until Done holds for what came, or the deadline passes.
    std::string ReadUntil(const std::function<bool(const std::string&)>& Done,
                          std::chrono::milliseconds Timeout = std::chrono::seconds(20));
    void Write(const std::string& Bytes);

private:
    int FFd = -1;
};

// Reads Fd (non-blocking) until Done holds for what came, or the deadline passes, or
// the line hangs up.
std::string ReadUntil(int Fd, const std::function<bool(const std::string&)>& Done,
                      std::chrono::milliseconds Timeout = std::chrono::seconds(20));

// What has come holds a whole epoch: a GGA through to a ZDA after it.
bool HoldsWholeEpoch(const std::string& Received);

} // namespace testing_support

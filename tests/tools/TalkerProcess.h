#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// What the talker sends when it replays the recording Name of tests/data/nmea once.
std::string ReplayedBytes(const std::string& Name);

// How the talker is started, where it differs from a plain start in this directory.
struct TalkerLaunch {
    std::vector<std::string> Wrapper{};          // a program it runs under ("nohup"), from PATH
    std::filesystem::path WorkingDirectory{};    // empty: this process's
    int StandardOutput = -1;                     // -1: collected in Output()
    int StandardError = -1;                      // -1: collected in Errors()
    bool StandardInputAndOutputClosed = false;   // started as with "<&- >&-"
};

// The built nmea-talker running as a process of its own, its standard output and
// error collected. It inherits the environment, TALMORIN_DEVICE_DIR included. A
// talker still running when this goes is killed.
class TalkerProcess {
public:
    explicit TalkerProcess(const std::vector<std::string>& Arguments, const TalkerLaunch& Launch = {});
    ~TalkerProcess();
    TalkerProcess(const TalkerProcess&) = delete;
    TalkerProcess& operator=(const TalkerProcess&) = delete;

    pid_t Pid() const { return FPid; }
    void Signal(int Number) const;

    // Waits until its standard output (error) holds Text; false when the deadline
    // passes or the talker ends first.
    bool WaitForOutput(const std::string& Text, std::chrono::milliseconds Timeout = std::chrono::seconds(20));
    bool WaitForErrors(const std::string& Text, std::chrono::milliseconds Timeout = std::chrono::seconds(20));
    // Waits until Condition holds, taking in the talker's output meanwhile; false when
    // the deadline passes first.
    bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout = std::chrono::seconds(30));
    // The device its ready line names ("COM7 stands for /dev/pts/3"), once it has said so.
    std::optional<std::string> WaitForDevice(std::chrono::milliseconds Timeout = std::chrono::seconds(20));

    // Waits until it holds SIGTERM back for its own descriptor, that is, until a stop
    // signal no longer ends it by default; false when the deadline passes first.
    bool WaitForStopSignalsTaken(std::chrono::milliseconds Timeout = std::chrono::seconds(20));

    // Waits for its end: the wait status, or nullopt when the deadline passes.
    std::optional<int> WaitForExit(std::chrono::milliseconds Timeout = std::chrono::seconds(20));

    const std::string& Output() const { return FOutput; }
    const std::string& Errors() const { return FErrors; }

    // CPU time it has used so far, user and system, in seconds.
    double CpuSeconds() const;
    // How often it has gone to sleep so far: each wait for its next chunk is one.
    long Sleeps() const;
    // The most memory it has held resident so far, in bytes.
    std::size_t PeakMemory() const;

private:
    bool WaitFor(const std::string& Text, const std::string& In, std::chrono::milliseconds Timeout);
    // Takes in what the pipes hold, waiting up to Timeout for something to come.
    void Collect(std::chrono::milliseconds Timeout);
    bool Running();

    pid_t FPid = -1;
    bool FReaped = false;
    int FStatus = 0;
    int FOutputPipe = -1;
    int FErrorPipe = -1;
    std::string FOutput;
    std::string FErrors;
};

// Passes when the talker exited with status 0, saying otherwise how it ended.
::testing::AssertionResult ExitedCleanly(const std::optional<int>& Status);

} // namespace testing_support

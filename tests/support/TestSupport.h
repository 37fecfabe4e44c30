#pragma once

#include "platform/core/ExceptionHandler.h"
#include "platform/core/StringList.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Sets the environment variable Name to Value for as long as it lives; then it has its
// former value again, or none.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string Name, const std::string& Value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string FName;
    std::optional<std::string> FPrevious;
};

// A links directory of its own for the device namespace, for as long as it lives.
class ScopedDeviceDirectory {
public:
    ScopedDeviceDirectory();
    ~ScopedDeviceDirectory();
    ScopedDeviceDirectory(const ScopedDeviceDirectory&) = delete;
    ScopedDeviceDirectory& operator=(const ScopedDeviceDirectory&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // Makes Name (COM7) stand for Target.
    void Link(const std::string& Name, const std::filesystem::path& Target) const;

private:
    std::filesystem::path FPath;
    std::optional<ScopedEnvironment> FVariable;
};

// Counts the work other threads hand to the main thread, so that a test can let
// several hand-overs pile up into one batch before it serves the queue.
class HandOverCounter {
public:
    HandOverCounter();
    ~HandOverCounter();
    HandOverCounter(const HandOverCounter&) = delete;
    HandOverCounter& operator=(const HandOverCounter&) = delete;

    // Waits (without serving the queue) until Count hand-overs were made; false
    // after 20 s.
    bool WaitFor(int Count);

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    int FCount = 0;
};

// Takes the place of the central exception handler and keeps what reaches it.
class ExceptionRecorder {
public:
    ExceptionRecorder();
    ~ExceptionRecorder();
    ExceptionRecorder(const ExceptionRecorder&) = delete;
    ExceptionRecorder& operator=(const ExceptionRecorder&) = delete;

    struct Entry {
        TObject* Sender;
        std::string Message;
    };
    std::vector<Entry> Entries() const;
    std::vector<std::string> Messages() const;

private:
    mutable std::mutex FMutex;
    std::vector<Entry> FEntries;
    platform::ExceptionHandler FPrevious;
};

// A string list's entries, for comparing with a table.
std::vector<std::string> Entries(const TStringList& List);

// CPU time this process has used so far, user and system, in seconds.
double ProcessCpuSeconds();

// CPU time this process uses while the calling thread sleeps for a second: what its
// other threads burn. A spinning thread takes most of a core, an idle one nothing.
double CpuOverASecond();

// The descriptors this process holds open on File, with whether each is close-on-exec.
struct OpenDescriptor {
    int Fd;
    bool CloseOnExec;
};
std::vector<OpenDescriptor> DescriptorsOpenOn(const std::filesystem::path& File);

// The names of the NMEA recordings (*.log) in Directory, sorted.
std::vector<std::string> RecordingNames(const std::filesystem::path& Directory);

// The whole content of File; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& File);

// Whether the thread Tid of this process is asleep in a blocking call (a lock, a
// join, a poll): proof that a thread has reached a wait without timing it.
bool ThreadBlocked(int Tid);

// Runs the main thread's queue until Condition holds or Timeout passes; returns
// whether it holds. For conditions other threads make true.
bool WaitUntil(const std::function<bool()>& Condition,
               std::chrono::milliseconds Timeout = std::chrono::seconds(20));

} // namespace testing_support

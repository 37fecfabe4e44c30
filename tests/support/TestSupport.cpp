/*
 * Test helpers that install a setting or hook on construction and undo it on destruction, plus
 * probes of this process read from getrusage and /proc. ScopedDeviceDirectory creates a fresh
 * temporary directory and points TALMORIN_DEVICE_DIR at it through a ScopedEnvironment.
 * HandOverCounter and ExceptionRecorder register callbacks with the platform that capture this, so
 * each object must outlive the code that can trigger its callback. WaitUntil serves the main
 * thread's queue itself, so work other threads hand over can run while it waits.
 */
#include "TestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Synchronize.h"
#include "platform/serial/DeviceNamespace.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

ScopedEnvironment::ScopedEnvironment(std::string Name, const std::string& Value) : FName(std::move(Name))
{
    // The former value is copied before setenv runs, because setenv may change the storage that
    // getenv pointed to.
    if (const char* previous = std::getenv(FName.c_str()))
        FPrevious = previous;
    setenv(FName.c_str(), Value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // An empty optional means the variable did not exist, so it is removed instead of being set to
    // an empty string.
    if (FPrevious)
        setenv(FName.c_str(), FPrevious->c_str(), 1);
    else
        unsetenv(FName.c_str());
}

ScopedDeviceDirectory::ScopedDeviceDirectory()
{
    std::string pattern = (fs::temp_directory_path() / "talmorin-devices-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
    FVariable.emplace("TALMORIN_DEVICE_DIR", FPath.string());
}

ScopedDeviceDirectory::~ScopedDeviceDirectory()
{
    // The variable gets its former value back before the directory it named is removed.
    FVariable.reset();
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
}

void ScopedDeviceDirectory::Link(const std::string& Name, const fs::path& Target) const
{
    serial::LinkDevice(Name, Target);
}

HandOverCounter::HandOverCounter()
{
    // The callback can run on any thread that wakes the main thread; the mutex guards FCount, and
    // notify_all wakes WaitFor.
    platform::SetWakeMainThread([this] {
        std::lock_guard lock(FMutex);
        ++FCount;
        FChanged.notify_all();
    });
}

HandOverCounter::~HandOverCounter()
{
    // The hook captures this, so it is cleared before the object is destroyed.
    platform::SetWakeMainThread(nullptr);
}

bool HandOverCounter::WaitFor(int Count)
{
    std::unique_lock lock(FMutex);
    // The predicate form copes with spurious wake-ups and also counts hand-overs made before
    // WaitFor was called; if the count is still short after 20 s, it returns false.
    return FChanged.wait_for(lock, std::chrono::seconds(20), [&] { return FCount >= Count; });
}

ExceptionRecorder::ExceptionRecorder()
{
    // The handler this replaces is kept and put back by the destructor.
    FPrevious = platform::SetExceptionHandler([this](TObject* Sender, std::exception_ptr Error) {
        std::lock_guard lock(FMutex);
        // The message is extracted at once, so no exception_ptr is stored.
        FEntries.push_back({Sender, ExceptionMessage(Error)});
    });
}

ExceptionRecorder::~ExceptionRecorder()
{
    platform::SetExceptionHandler(std::move(FPrevious));
}

std::vector<ExceptionRecorder::Entry> ExceptionRecorder::Entries() const
{
    std::lock_guard lock(FMutex);
    // A copy is taken under the lock, so callers get a snapshot even while other threads keep
    // reporting.
    return FEntries;
}

std::vector<std::string> ExceptionRecorder::Messages() const
{
    std::vector<std::string> messages;
    for (const Entry& entry : Entries())
        messages.push_back(entry.Message);
    return messages;
}

std::vector<std::string> Entries(const TStringList& List)
{
    std::vector<std::string> entries;
    for (int i = 0; i < List.Count(); ++i)
        entries.push_back(List[i]);
    return entries;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are added separately: user 1.4 s and system 0.7 s give 1 + 0 +
    // (400000 + 700000) / 1e6 = 2.1.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double CpuOverASecond()
{
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return ProcessCpuSeconds() - before;
}

std::vector<OpenDescriptor> DescriptorsOpenOn(const fs::path& File)
{
    std::vector<OpenDescriptor> found;
    std::error_code error;
    // Resolving links makes File comparable with the absolute targets that the /proc/self/fd links
    // hold.
    const fs::path wanted = fs::weakly_canonical(File, error);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) != wanted)
            continue;
        const int fd = std::stoi(entry.path().filename().string());
        // If fcntl fails, for example because the descriptor was closed after the listing, the
        // entry is reported as not close-on-exec.
        const int flags = fcntl(fd, F_GETFD);
        found.push_back({fd, flags >= 0 && (flags & FD_CLOEXEC) != 0});
    }
    return found;
}

std::vector<std::string> RecordingNames(const fs::path& Directory)
{
    std::vector<std::string> names;
    // This overload throws when Directory cannot be opened; sorting makes the result independent
    // of the order the directory lists its entries.
    for (const fs::directory_entry& entry : fs::directory_iterator(Directory))
        if (entry.path().extension() == ".log")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, and the iterators then produce an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ThreadBlocked(int Tid)
{
    // The state follows the command name, which ends at the last ')'.
    const std::string stat = ReadFile("/proc/self/task/" + std::to_string(Tid) + "/stat");
    const auto end = stat.rfind(')');
    // In "12 (a b) c) S 1", the last ')' is followed by a space and then the state; only 'S'
    // (interruptible sleep) counts, and an unreadable or short file gives false.
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
}

bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    // Condition is tested before the deadline, so a condition that is already true returns true
    // even with a zero Timeout.
    while (!Condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Serving the queue here lets the work that other threads hand to the main thread run,
        // which may be what makes Condition true.
        platform::CheckSynchronize(10);
    }
    return true;
}

} // namespace testing_support

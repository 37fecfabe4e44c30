/*
 * Starts the built talker with posix_spawnp, optionally under a wrapper, and wires its standard
 * error and, unless they are closed, standard input and output: input to /dev/null, output and
 * error to descriptors the launch hands over or else to non-blocking pipes. Every wait drains
 * those pipes through Collect into FOutput and FErrors, and reaps through Running, which waits for
 * the pid once and keeps the status in FStatus. The measures read the process's entries under
 * /proc while it is still there. ExitedCleanly and ReplayedBytes give tests a verdict on a wait
 * status and the bytes one replay pass should send.
 */
#include "TalkerProcess.h"

#include "Replay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// posix_spawn reports failure through its return value rather than errno, so that value goes into
// the exception; zero passes.
void Check(int Result, const char* What)
{
    if (Result != 0)
        throw std::system_error(Result, std::generic_category(), What);
}

} // namespace

TalkerProcess::TalkerProcess(const std::vector<std::string>& Arguments, const TalkerLaunch& Launch)
{
    int output[2], errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (Launch.StandardInputAndOutputClosed) {
        // The child starts with descriptors 0 and 1 closed, as a shell does for "<&- >&-".
        posix_spawn_file_actions_addclose(&actions, 0);
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // dup2 clears close-on-exec on descriptor 1, so only this copy of the pipe survives exec.
        posix_spawn_file_actions_adddup2(&actions, Launch.StandardOutput >= 0 ? Launch.StandardOutput : output[1], 1);
    }
    posix_spawn_file_actions_adddup2(&actions, Launch.StandardError >= 0 ? Launch.StandardError : errors[1], 2);
    if (!Launch.WorkingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, Launch.WorkingDirectory.c_str());
    // The talker gets the signals as a shell would hand them over, whatever ours are.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // These four go back to their default action in the child, and the empty mask unblocks every
    // signal.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The wrapper comes first so posix_spawnp looks it up on PATH: {"nohup"} runs "nohup <talker>
    // arguments".
    std::vector<std::string> argv = Launch.Wrapper;
    argv.push_back(NMEA_TALKER_PATH);
    argv.insert(argv.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const int spawned = posix_spawnp(&FPid, argv.front().c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // With the write ends closed here, a read sees end of file once the talker and anything it
    // started have closed theirs.
    close(output[1]);
    close(errors[1]);
    // An output pipe the talker does not hold would report its end at every look.
    FOutputPipe = Launch.StandardOutput >= 0 ? -1 : output[0];
    if (Launch.StandardOutput >= 0)
        close(output[0]);
    FErrorPipe = Launch.StandardError >= 0 ? -1 : errors[0];
    if (Launch.StandardError >= 0)
        close(errors[0]);
    // This replaces the other status flags; with O_NONBLOCK, the read loops in Collect stop when a
    // pipe is empty instead of blocking.
    fcntl(FOutputPipe, F_SETFL, O_NONBLOCK);
    fcntl(FErrorPipe, F_SETFL, O_NONBLOCK);
    // The constructor throws, so no destructor runs; the read ends are closed here instead.
    if (spawned != 0) {
        close(FOutputPipe);
        close(FErrorPipe);
        Check(spawned, ("posix_spawn " + argv.front()).c_str());
    }
}

TalkerProcess::~TalkerProcess()
{
    // A talker already gone is reaped by Running; otherwise it is killed and waited for, so no
    // zombie stays behind.
    if (Running()) {
        kill(FPid, SIGKILL);
        waitpid(FPid, &FStatus, 0);
    }
    close(FOutputPipe);
    close(FErrorPipe);
}

void TalkerProcess::Signal(int Number) const
{
    // Once reaped, the pid may belong to another process, so no signal is sent.
    if (!FReaped)
        kill(FPid, Number);
}

bool TalkerProcess::Running()
{
    // waitpid with WNOHANG returns 0 while the child runs; after the reap, FReaped stops any
    // further waitpid on the pid.
    if (!FReaped && waitpid(FPid, &FStatus, WNOHANG) == FPid)
        FReaped = true;
    return !FReaped;
}

void TalkerProcess::Collect(std::chrono::milliseconds Timeout)
{
    pollfd pipes[2] = {{FOutputPipe, POLLIN, 0}, {FErrorPipe, POLLIN, 0}};
    // poll skips negative descriptors, so a pipe replaced by a launch descriptor (-1) is never
    // read; on a timeout or error nothing is read.
    if (poll(pipes, 2, static_cast<int>(Timeout.count())) <= 0)
        return;
    char buffer[4096];
    for (auto [fd, text] : {std::pair{FOutputPipe, &FOutput}, std::pair{FErrorPipe, &FErrors}}) {
        // Each pipe is read until it is empty or at its end, so one call takes in everything
        // already written.
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            text->append(buffer, static_cast<std::size_t>(n));
    }
}

bool TalkerProcess::WaitFor(const std::string& Text, const std::string& In, std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    while (In.find(Text) == std::string::npos) {
        // After the end, take in what is left once more before giving up.
        const bool running = Running();
        // running is sampled before the read, so output written just before the exit is still
        // taken in, with no wait.
        Collect(std::chrono::milliseconds(running ? 50 : 0));
        if (In.find(Text) != std::string::npos)
            return true;
        if (!running || Clock::now() >= deadline)
            return false;
    }
    return true;
}

bool TalkerProcess::WaitForOutput(const std::string& Text, std::chrono::milliseconds Timeout)
{
    return WaitFor(Text, FOutput, Timeout);
}

bool TalkerProcess::WaitForErrors(const std::string& Text, std::chrono::milliseconds Timeout)
{
    return WaitFor(Text, FErrors, Timeout);
}

bool TalkerProcess::WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    // The condition is checked before the deadline, so one that already holds passes even with a
    // zero timeout; draining meanwhile keeps a full pipe from stalling the talker.
    while (!Condition()) {
        if (Clock::now() >= deadline)
            return false;
        Collect(std::chrono::milliseconds(10));
    }
    return true;
}

std::optional<std::string> TalkerProcess::WaitForDevice(std::chrono::milliseconds Timeout)
{
    // "nmea-talker: COM7 stands for /dev/pts/3 (38400 baud, ...); Ctrl-C stops"
    const std::string end = "; Ctrl-C stops\n";
    if (!WaitForErrors(end, Timeout))
        return std::nullopt;
    // For "x\nnmea-talker: COM7 stands for /dev/pts/3 (38400 baud...", lineStart is just past
    // "x\n" and the result is "/dev/pts/3", the text between " stands for " and " (".
    const std::size_t lineStart = FErrors.rfind('\n', FErrors.find(end)) + 1;   // npos + 1 is 0
    const std::string marker = " stands for ";
    const std::size_t from = FErrors.find(marker, lineStart) + marker.size();
    return FErrors.substr(from, FErrors.find(" (", from) - from);
}

bool TalkerProcess::WaitForStopSignalsTaken(std::chrono::milliseconds Timeout)
{
    // SigBlk is a hex mask with bit 0 for signal 1, so SIGTERM's bit is SIGTERM - 1.
    const std::string status = "/proc/" + std::to_string(FPid) + "/status";
    return WaitUntil(
        [&] {
            std::ifstream in(status);
            for (std::string line; std::getline(in, line);) {
                if (line.starts_with("SigBlk:"))
                    return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
            }
            return false;
        },
        Timeout);
}

std::optional<int> TalkerProcess::WaitForExit(std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    while (Running()) {
        if (Clock::now() >= deadline)
            return std::nullopt;
        Collect(std::chrono::milliseconds(20));
    }
    // One more drain after the exit takes in the output that came last.
    Collect(std::chrono::milliseconds(0));
    return FStatus;
}

double TalkerProcess::CpuSeconds() const
{
    // The scheduler's own count, in nanoseconds a thread, is exact; stat's clock ticks
    // are sampled, and charge a process that wakes in step with the tick whole ticks.
    const std::string process = "/proc/" + std::to_string(FPid);
    double nanoseconds = 0;
    bool counted = false;
    std::error_code error;
    // The error_code overloads end the loop quietly when the process or one of its threads is
    // already gone.
    for (std::filesystem::directory_iterator it(process + "/task", error), end; !error && it != end; it.increment(error)) {
        std::ifstream schedstat(it->path() / "schedstat");
        double thread = 0;
        if (schedstat >> thread) {
            nanoseconds += thread;
            counted = true;
        }
    }
    if (counted)
        return nanoseconds / 1e9;

    std::ifstream stat(process + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may hold spaces, so fields are taken after the last ')'; the
    // first one after it is field 3, the state.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14)
            ticks += std::stod(field);   // utime and stime
    }
    // Clock ticks become seconds at the system's ticks per second.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

// The number after Field ("VmHWM:") in the process's status, or -1.
long StatusField(pid_t Pid, const std::string& Field)
{
    // For "VmHWM:\t  1234 kB", stol skips the blanks and stops at " kB", giving 1234.
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(Field))
            return std::stol(line.substr(Field.size()));
    }
    return -1;
}

} // namespace

long TalkerProcess::Sleeps() const
{
    return StatusField(FPid, "voluntary_ctxt_switches:");
}

std::size_t TalkerProcess::PeakMemory() const
{
    // -1, for an unreadable status, counts as 0 bytes.
    return static_cast<std::size_t>(std::max(StatusField(FPid, "VmHWM:"), 0L)) * 1024;   // given in kB
}

::testing::AssertionResult ExitedCleanly(const std::optional<int>& Status)
{
    // A missing status means the wait timed out; a signal is reported before any exit code is
    // looked at.
    if (!Status)
        return ::testing::AssertionFailure() << "still running";
    if (!WIFEXITED(*Status))
        return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(*Status);
    if (WEXITSTATUS(*Status) != 0)
        return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(*Status);
    return ::testing::AssertionSuccess();
}

std::string ReplayedBytes(const std::string& Name)
{
    // The whole recording is read as bytes, and its replayed sentences are joined as one pass
    // would send them.
    std::ifstream file(std::filesystem::path(NMEA_TESTDATA_DIR) / Name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string sent;
    for (const std::string& sentence : talker::ReplaySentences(text))
        sent += sentence;
    return sent;
}

} // namespace testing_support

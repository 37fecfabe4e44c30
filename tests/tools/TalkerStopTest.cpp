// Stopping the talker wherever it waits: SIGTERM and SIGINT end every blocking step and
// leave no link behind; a SIGHUP ignored by nohup stays ignored.
#include "platform/serial/OwnedFd.h"

#include "LoopbackSockets.h"
#include "NamedCase.h"
#include "OutputQueue.h"
#include "PseudoTerminal.h"
#include "StatusLines.h"
#include "StopSignals.h"
#include "Talker.h"
#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TerminalSide.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::ConnectTo;
using testing_support::ExitedCleanly;
using testing_support::PseudoTerminal;
using testing_support::ScopedDeviceDirectory;
using testing_support::TalkerLaunch;
using testing_support::TalkerProcess;
using testing_support::TcpConnection;

namespace {

// A pipe for the talker's standard output that the test never reads, as small as the
// system allows, so that it is full after a page.
class UnreadPipe {
public:
    UnreadPipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
        FRead = ends[0];
        FWrite = ends[1];
        fcntl(FWrite, F_SETPIPE_SZ, 4096);
    }
    ~UnreadPipe()
    {
        close(FRead);
        close(FWrite);
    }
    UnreadPipe(const UnreadPipe&) = delete;
    UnreadPipe& operator=(const UnreadPipe&) = delete;

    int WriteEnd() const { return FWrite; }
    // Whether a writer would have to wait, as the talker would.
    bool Full() const
    {
        pollfd room{FWrite, POLLOUT, 0};
        return poll(&room, 1, 0) == 0;
    }

private:
    int FRead = -1;
    int FWrite = -1;
};

// A pseudo-terminal for the talker's standard output whose reader has stopped, with
// less room left than the talker writes at once: poll calls it writable all the same,
// and a blocking write of more than the room waits for the reader.
class StalledTerminal {
public:
    StalledTerminal()
    {
        // The terminal moves what it holds over to its reader's side in the background,
        // and frees room a buffer at a time: pauses let it settle, so that the room
        // left is one buffer.
        const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        const serial::OwnedFd filler(open(FTerminal.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        const std::string block(256, 'f');
        for (bool took = true; took || !Full(); settle()) {
            took = false;
            while (write(filler.Get(), block.data(), block.size()) > 0)
                took = true;
        }
        char taken[256];
        for (; Full(); settle())
            (void)!read(FTerminal.MasterFd(), taken, sizeof taken);
    }

    // Blocking, as a shell hands its terminal over.
    int Slave() const { return FTerminal.SlaveFd(); }
    bool Full() const
    {
        pollfd room{FTerminal.SlaveFd(), POLLOUT, 0};
        return poll(&room, 1, 0) == 0;
    }

private:
    PseudoTerminal FTerminal;
};

// Starts the talker as a TCP server showing what its client sends on Output, and
// has a client send more than the output holds; the client, once Full says it is full.
std::shared_ptr<TcpConnection> ShowUntilFull(std::unique_ptr<TalkerProcess>& Talker, int Output,
                                             const std::function<bool()>& Full)
{
    Talker = std::make_unique<TalkerProcess>(std::vector<std::string>{"--seed", "1", "--tcp-listen", "0"},
                                             TalkerLaunch{.StandardOutput = Output});
    const auto url = Talker->WaitForDevice();
    EXPECT_TRUE(url) << Talker->Errors();
    const auto port = static_cast<std::uint16_t>(std::stoi(url.value_or(":0").substr(url.value_or(":0").rfind(':') + 1)));
    auto far = std::make_shared<TcpConnection>(ConnectTo("127.0.0.1", port));
    // Shown six times as long ("<0x01>"): more than a terminal and its far side hold.
    far->Send(std::string(16 * 4096, '\x01'));
    EXPECT_TRUE(Talker->WaitUntil(Full));
    return far;
}

// A talker replaying a session of Text, its device ready.
void StartSessionReplay(std::unique_ptr<TalkerProcess>& Talker, const fs::path& Files, const std::string& Text)
{
    const fs::path session = Files / "session.log";
    std::ofstream(session) << Text;
    Talker = std::make_unique<TalkerProcess>(std::vector<std::string>{"--replay-session", session.string()});
    EXPECT_TRUE(Talker->WaitForDevice()) << Talker->Errors();
}

// A step where the talker waits for something that may never come.
struct BlockingStep : testing_support::NamedCase {
    // Starts the talker (using Files for what it needs) and waits until it has
    // reached the step; what it returns lives as long as the test.
    std::function<std::shared_ptr<void>(std::unique_ptr<TalkerProcess>& Talker, const fs::path& Files)> Reach;
    // Whether the test reads the talker's standard error, where it says how it stopped.
    bool ErrorsRead = true;
};

const BlockingStep blockingSteps[] = {
    // Opening a named pipe for reading waits for a writer, who may never come.
    {{"ReplayOfANamedPipeWithoutWriter"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path& files) {
         const fs::path log = files / "log";
         EXPECT_EQ(mkfifo(log.c_str(), 0600), 0) << std::strerror(errno);
         talker = std::make_unique<TalkerProcess>(std::vector<std::string>{"--replay", log.string()});
         EXPECT_TRUE(talker->WaitForStopSignalsTaken()) << talker->Errors();
         return std::shared_ptr<void>();
     }},
    // The log comes through a named pipe whose writer has sent a sentence, and is slow
    // with the rest.
    {{"ReplayOfANamedPipeStillBeingWritten"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path& files) {
         const fs::path log = files / "log";
         EXPECT_EQ(mkfifo(log.c_str(), 0600), 0) << std::strerror(errno);
         talker = std::make_unique<TalkerProcess>(std::vector<std::string>{"--replay", log.string()});
         // Opening for writing fails until the talker has the pipe open for reading.
         auto writer = std::make_shared<serial::OwnedFd>();
         EXPECT_TRUE(talker->WaitUntil([&] {
             *writer = serial::OwnedFd(open(log.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
             return static_cast<bool>(*writer);
         })) << talker->Errors();
         const std::string sentence = "$GPTXT,01,01,02,first*00\r\n";
         EXPECT_EQ(write(writer->Get(), sentence.data(), sentence.size()), static_cast<ssize_t>(sentence.size()));
         EXPECT_TRUE(talker->WaitUntil([&] {
             int unread = -1;
             return ioctl(writer->Get(), FIONREAD, &unread) == 0 && unread == 0;
         })) << "the talker did not read the pipe";
         return std::shared_ptr<void>(writer);
     }},
    // A session waits for the far end to open before it starts.
    {{"SessionReplayWithoutFarEnd"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path& files) {
         StartSessionReplay(talker, files, "2026-12-16T14:03:07.412Z < $GPGGA*00\\x0D\\x0A\n");
         return std::shared_ptr<void>();
     }},
    // An hour between two records of a session.
    {{"SessionReplayInALongGap"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path& files) {
         StartSessionReplay(talker, files, "2026-12-16T14:03:07.412Z < first\n2026-12-16T15:03:07.412Z < an hour later\n");
         auto far = std::make_shared<testing_support::TerminalSide>("COM7");
         EXPECT_EQ(far->ReadUntil([](const std::string& got) { return got.size() >= 5; }), "first");
         return std::shared_ptr<void>(far);
     }},
    // A TCP server that no client has come to.
    {{"TcpServerWithoutClient"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path&) {
         talker = std::make_unique<TalkerProcess>(std::vector<std::string>{"--seed", "1", "--tcp-listen", "0"});
         EXPECT_TRUE(talker->WaitForDevice()) << talker->Errors();
         return std::shared_ptr<void>();
     }},
    // The far end talks, and what the talker shows of it fills a pipe nobody reads.
    {{"StandardOutputNobodyReads"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path&) {
         auto pty = std::make_shared<PseudoTerminal>();
         auto output = std::make_shared<UnreadPipe>();
         talker = std::make_unique<TalkerProcess>(std::vector<std::string>{"--seed", "1", "--device", pty->SlavePath()},
                                                  TalkerLaunch{.StandardOutput = output->WriteEnd()});
         EXPECT_TRUE(talker->WaitForDevice()) << talker->Errors();
         pty->Send(std::string(4 * 4096, 'x'));
         EXPECT_TRUE(talker->WaitUntil([&] { return output->Full(); }));
         return std::shared_ptr<void>(
             std::make_shared<std::pair<std::shared_ptr<PseudoTerminal>, std::shared_ptr<UnreadPipe>>>(pty, output));
     }},
    // The same on a terminal, which takes less than poll promises: the talker's first
    // piece for it is more than the room it has.
    {{"StandardOutputOnATerminalNobodyReads"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path&) {
         auto output = std::make_shared<StalledTerminal>();
         EXPECT_FALSE(output->Full());
         auto far = ShowUntilFull(talker, output->Slave(), [&] { return output->Full(); });
         return std::shared_ptr<void>(
             std::make_shared<std::pair<std::shared_ptr<StalledTerminal>, std::shared_ptr<TcpConnection>>>(output, far));
     }},
    // The same on a pseudo-terminal's master, which the talker cannot open anew and
    // writes a byte at a time when poll lets it: once its slave is full, poll never does.
    {{"StandardOutputOnATerminalMasterNobodyReads"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path&) {
         auto output = std::make_shared<PseudoTerminal>();
         const int master = output->MasterFd();
         fcntl(master, F_SETFL, fcntl(master, F_GETFL) & ~O_NONBLOCK); // as a shell hands it over
         const auto full = [master] {
             pollfd room{master, POLLOUT, 0};
             return poll(&room, 1, 0) == 0;
         };
         auto far = ShowUntilFull(talker, master, full);
         return std::shared_ptr<void>(
             std::make_shared<std::pair<std::shared_ptr<PseudoTerminal>, std::shared_ptr<TcpConnection>>>(output, far));
     }},
    // Damage reports fill a standard error nobody reads, and the talker goes on
    // talking: past what it keeps of them for a reader who is behind.
    {{"StatusLinesNobodyReads"},
     [](std::unique_ptr<TalkerProcess>& talker, const fs::path&) {
         auto pty = std::make_shared<PseudoTerminal>();
         auto errors = std::make_shared<UnreadPipe>();
         talker = std::make_unique<TalkerProcess>(
             std::vector<std::string>{"--flood", "--corrupt", "1", "--seed", "1", "--device", pty->SlavePath(), "--no-link"},
             TalkerLaunch{.StandardError = errors->WriteEnd()});
         EXPECT_TRUE(talker->WaitUntil([&] { return errors->Full(); }));
         const std::size_t pastTheQueue = 2 * talker::StatusLines::MostWaiting;
         EXPECT_GE(pty->Receive(pastTheQueue, std::chrono::seconds(30)).size(), pastTheQueue);
         return std::shared_ptr<void>(
             std::make_shared<std::pair<std::shared_ptr<PseudoTerminal>, std::shared_ptr<UnreadPipe>>>(pty, errors));
     },
     false},
};

using BlockedStop = std::tuple<BlockingStep, int>;

class TalkerBlocked : public testing::TestWithParam<BlockedStop> {};

TEST_P(TalkerBlocked, StopsOnASignalAndLeavesNoLink)
{
    const auto& [step, signal] = GetParam();
    ScopedDeviceDirectory dir;
    testing_support::TemporaryDirectory files;
    std::unique_ptr<TalkerProcess> talker;
    const auto keeper = step.Reach(talker, files.Path());
    ASSERT_TRUE(talker);

    talker->Signal(signal);
    EXPECT_TRUE(ExitedCleanly(talker->WaitForExit())) << talker->Errors();
    if (step.ErrorsRead) {
        EXPECT_NE(talker->Errors().find(std::string("stopped by SIG") + sigabbrev_np(signal)), std::string::npos)
            << talker->Errors();
    }
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "a link left behind";
}

INSTANTIATE_TEST_SUITE_P(Steps, TalkerBlocked,
                         testing::Combine(testing::ValuesIn(blockingSteps), testing::Values(SIGTERM, SIGINT)),
                         [](const testing::TestParamInfo<BlockedStop>& info) {
                             return std::string(std::get<0>(info.param).Name) + "SIG" +
                                    sigabbrev_np(std::get<1>(info.param));
                         });

// Under nohup a hang-up is meant to pass the talker by. Signals of the same kind that
// are pending together are taken lowest number first, so a SIGHUP that reached the
// talker would be the one it names.
TEST(TalkerUnderNohup, LetsAHangUpPassAndStopsOnSigterm)
{
    ScopedDeviceDirectory dir;
    TalkerProcess talker({"--seed", "1"}, {.Wrapper = {"nohup"}});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    talker.Signal(SIGHUP);
    talker.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(talker.WaitForExit())) << talker.Errors();
    EXPECT_NE(talker.Errors().find("stopped by SIGTERM"), std::string::npos) << talker.Errors();
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "a link left behind";
}

// A line that always has more to read, as one whose far end sends faster than the
// talker shows it; what is written to it is taken and dropped.
class EndlessLine : public talker::TalkerLine {
public:
    int Fd() const override { return FFd.Get(); }
    const fs::path& DevicePath() const override { return FPath; }
    bool FarEndOpen() override { return true; }

private:
    fs::path FPath = "/dev/zero";
    serial::OwnedFd FFd{open(FPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
};

// One sentence, over and over.
class OneSentence : public talker::ByteSource {
public:
    std::string Next(talker::Pacer*) override { return "$GPTXT,01,01,02,again*00\r\n"; }
};

// Pieces with nothing in them, each due at once: a schedule the line is always behind,
// as a session replayed far faster than its records can be read and told. Gives up
// after many calls, so that a loop that never looks at its stop signals ends.
class AlwaysDue : public talker::ByteSource {
public:
    std::string Next(talker::Pacer*) override
    {
        if (++FCalls > 100000)
            throw std::runtime_error("asked again and again without a look at the stop signals");
        return {};
    }

private:
    int FCalls = 0;
};

// What the thread Id of this process has read so far, in bytes.
std::uint64_t BytesRead(pid_t Id)
{
    std::ifstream io("/proc/self/task/" + std::to_string(Id) + "/io");
    for (std::string line; std::getline(io, line);) {
        if (line.starts_with("rchar:"))
            return std::stoull(line.substr(6));
    }
    return 0;
}

// Waits until Condition holds or a generous deadline passes; whether it holds.
bool WaitUntil(const std::function<bool()>& Condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The talker's loop run in this process, on an endless line (/dev/zero stands in for
// it), with what it shows and tells going nowhere. The stop signals are blocked here,
// and in the threads started later.
class TalkerLoop : public testing::Test {
protected:
    void SetUp() override { ASSERT_GE(line.Fd(), 0) << std::strerror(errno); }

    talker::Talker Loop(talker::ByteSource& Source)
    {
        return talker::Talker(line, Source, stops, shown, status, 38400, talker::Talker::Clock::now());
    }

    talker::StopSignals stops;
    EndlessLine line;

private:
    const serial::OwnedFd nowhere{open("/dev/null", O_WRONLY | O_CLOEXEC)};
    talker::OutputQueue shown{nowhere.Get()};
    talker::OutputQueue status{nowhere.Get()};
};

// A far end that never pauses keeps the talker reading, and a stop signal must still
// get its turn.
TEST_F(TalkerLoop, StopsWhileTheFarEndNeverPauses)
{
    OneSentence source;
    talker::Talker loop = Loop(source);

    const pthread_t looping = pthread_self();
    const pid_t loopingId = gettid();
    std::atomic<bool> returned = false;
    bool rescued = false;
    serial::OwnedFd quietFarEnd;
    std::jthread stopper([&] {
        // The line is all the loop reads in bulk.
        const std::uint64_t before = BytesRead(loopingId);
        EXPECT_TRUE(WaitUntil([&] { return BytesRead(loopingId) - before >= 16384; })) << "the loop does not read";
        pthread_kill(looping, SIGTERM);
        if (!WaitUntil([&] { return returned.load(); })) {
            // A line that is drained in its place lets the loop come back, and the test end.
            int ends[2];
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) == 0) {
                dup2(ends[0], line.Fd());
                close(ends[0]);
                quietFarEnd = serial::OwnedFd(ends[1]);
            }
            rescued = true;
        }
    });
    const int signal = loop.Run();
    returned = true;
    stopper.join();
    EXPECT_EQ(signal, SIGTERM);
    EXPECT_FALSE(rescued) << "reading the line kept the stop signal out";
}

// A stop signal is taken even by a talker that is behind its schedule all the time.
TEST_F(TalkerLoop, StopsWhileBehindItsSchedule)
{
    AlwaysDue source;
    talker::Talker loop = Loop(source);
    pthread_kill(pthread_self(), SIGTERM);
    try {
        EXPECT_EQ(loop.Run(), SIGTERM);
    } catch (const std::runtime_error& error) {
        ADD_FAILURE() << error.what();
    }
}

} // namespace

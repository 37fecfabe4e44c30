// The built talker as the terminal program meets it: a process that links a COM name,
// talks on it, shows what it hears, and cleans up when told to stop.
#include "platform/serial/NetworkName.h"

#include "LoopbackSockets.h"
#include "NmeaCheck.h"
#include "PseudoTerminal.h"
#include "TalkerProcess.h"
#include "TerminalSide.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/wait.h>

namespace fs = std::filesystem;
using testing_support::ConnectTo;
using testing_support::ExitedCleanly;
using testing_support::HoldsWholeEpoch;
using testing_support::ScopedDeviceDirectory;
using testing_support::TalkerLaunch;
using testing_support::TalkerProcess;
using testing_support::TcpConnection;
using testing_support::TerminalSide;
using testing_support::UdpPeer;

namespace {

bool LinkExists(const fs::path& Link)
{
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(Link, error));
}

class TalkerStopSignal : public testing::TestWithParam<int> {};

TEST_P(TalkerStopSignal, EndsTheTalkerCleanlyAndRemovesItsLink)
{
    ScopedDeviceDirectory dir;
    TalkerProcess talker({"--seed", "1", "--com", "5"});
    const auto device = talker.WaitForDevice();
    ASSERT_TRUE(device) << talker.Errors();
    ASSERT_EQ(fs::read_symlink(dir.Path() / "COM5"), *device);

    talker.Signal(GetParam());
    EXPECT_TRUE(ExitedCleanly(talker.WaitForExit())) << talker.Errors();
    EXPECT_FALSE(LinkExists(dir.Path() / "COM5"));
    EXPECT_NE(talker.Errors().find(std::string("stopped by SIG") + sigabbrev_np(GetParam())), std::string::npos)
        << talker.Errors();
}

INSTANTIATE_TEST_SUITE_P(Signals, TalkerStopSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string("SIG") + sigabbrev_np(info.param); });

// Started with standard input and output closed, the talker's own descriptors must
// not take their places: what it shows of the far end's bytes would go down the line.
TEST(TalkerStandardDescriptors, ClosedOnesDoNotSendWhatIsShownBackToTheFarEnd)
{
    ScopedDeviceDirectory dir;
    TalkerLaunch closed;
    closed.StandardInputAndOutputClosed = true;
    TalkerProcess talker({"--seed", "1"}, closed);
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    TerminalSide far("COM7");
    far.Write("HELLO-MARKER\r\n");
    int epochs = 0;
    const std::string got = far.ReadUntil([&](const std::string& Received) {
        epochs = 0;
        for (std::size_t at = Received.find("GGA"); at != std::string::npos; at = Received.find("GGA", at + 1))
            ++epochs;
        return epochs >= 3;
    });
    EXPECT_GE(epochs, 3);
    EXPECT_EQ(got.find("HELLO-MARKER"), std::string::npos);
    talker.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(talker.WaitForExit())) << talker.Errors();
}

TEST(TalkerComLink, ALinkLeftByAKilledTalkerDoesNotStopTheNextOne)
{
    ScopedDeviceDirectory dir;
    {
        TalkerProcess killed({"--seed", "1"});
        ASSERT_TRUE(killed.WaitForDevice()) << killed.Errors();
        killed.Signal(SIGKILL);
        const auto status = killed.WaitForExit();
        ASSERT_TRUE(status && WIFSIGNALED(*status));
    }
    ASSERT_TRUE(LinkExists(dir.Path() / "COM7")) << "a killed talker cannot clean up";

    TalkerProcess next({"--seed", "1"});
    const auto device = next.WaitForDevice();
    ASSERT_TRUE(device) << next.Errors();
    EXPECT_EQ(fs::read_symlink(dir.Path() / "COM7"), *device);
    next.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(next.WaitForExit())) << next.Errors();
    EXPECT_FALSE(LinkExists(dir.Path() / "COM7"));
}

TEST(TalkerComLink, ALinkInUseIsTakenOverWithReplaceWithAWarningAndLeftToItsNewOwner)
{
    ScopedDeviceDirectory dir;
    TalkerProcess first({"--seed", "1"});
    const auto firstDevice = first.WaitForDevice();
    ASSERT_TRUE(firstDevice) << first.Errors();

    TalkerProcess second({"--seed", "2", "--replace"});
    const auto secondDevice = second.WaitForDevice();
    ASSERT_TRUE(secondDevice) << second.Errors();
    EXPECT_NE(second.Errors().find("warning: COM7 stood for " + *firstDevice), std::string::npos) << second.Errors();
    EXPECT_EQ(fs::read_symlink(dir.Path() / "COM7"), *secondDevice);

    // The first one ends and leaves the second one's link alone.
    first.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(first.WaitForExit())) << first.Errors();
    EXPECT_EQ(fs::read_symlink(dir.Path() / "COM7"), *secondDevice);
    second.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(second.WaitForExit())) << second.Errors();
    EXPECT_FALSE(LinkExists(dir.Path() / "COM7"));
}

// "cd /dev; nmea-talker --device pts/3": the link counts from the links directory, so
// it must name the device absolutely for the program to open it.
TEST(TalkerDevicePath, ARelativePathIsLinkedAsTheAbsolutePathItNames)
{
    ScopedDeviceDirectory dir;
    testing_support::PseudoTerminal pty;
    const fs::path device = pty.SlavePath();
    TalkerProcess talker({"--seed", "1", "--device", device.lexically_relative("/dev").string()},
                         {.WorkingDirectory = "/dev"});
    EXPECT_EQ(talker.WaitForDevice(), device.string()) << talker.Errors();
    EXPECT_EQ(fs::read_symlink(dir.Path() / "COM7"), device);
    EXPECT_NO_THROW(TerminalSide("COM7")) << "the program cannot open COM7";
}

struct BadStart {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Complaint;
};

std::ostream& operator<<(std::ostream& out, const BadStart& b)
{
    return out << b.Name;
}

class TalkerBadStarts : public testing::TestWithParam<BadStart> {};

TEST_P(TalkerBadStarts, FailWithAMessageAndLeaveNoLink)
{
    ScopedDeviceDirectory dir;
    TalkerProcess talker(GetParam().Arguments);
    const auto status = talker.WaitForExit();
    ASSERT_TRUE(status && WIFEXITED(*status)) << talker.Errors();
    EXPECT_EQ(WEXITSTATUS(*status), GetParam().ExitCode);
    EXPECT_NE(talker.Errors().find("nmea-talker: " + GetParam().Complaint), std::string::npos) << talker.Errors();
    EXPECT_FALSE(LinkExists(dir.Path() / "COM7"));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, TalkerBadStarts,
    testing::Values(BadStart{"UnknownOption", {"--loud"}, 2, "unknown option '--loud'"},
                    BadStart{"OddBaud", {"--baud", "1234"}, 2, "--baud wants one of"},
                    BadStart{"MissingValue", {"--com"}, 2, "--com wants a value"},
                    BadStart{"NoSuchDevice", {"--device", "/dev/no-such-tty"}, 1, "cannot open /dev/no-such-tty"},
                    BadStart{"NotASerialDevice", {"--device", "/dev/null"}, 1, "/dev/null is no serial device"},
                    BadStart{"NoSuchLog", {"--replay", "/no/such.log"}, 1, "cannot read /no/such.log"},
                    BadStart{"NoSuchSession", {"--replay-session", "/no/such.log"}, 1,
                             "cannot read /no/such.log: No such file or directory"},
                    BadStart{"SessionNoRegularFile", {"--replay-session", "/dev"}, 1, "cannot replay /dev: not a regular file"},
                    BadStart{"ZeroSpeed", {"--replay-session", "/no/such.log", "--speed", "0"}, 2, "--speed wants a number above 0"}),
    [](const auto& info) { return info.param.Name; });

TEST(TalkerHelp, TellsEveryOptionAndExitsCleanly)
{
    TalkerProcess talker({"--help"});
    EXPECT_TRUE(ExitedCleanly(talker.WaitForExit()));
    for (const char* option : {"--com", "--replace", "--check", "--device", "--no-link", "--tcp-listen", "--udp-send",
                               "--baud", "--rate", "--seed", "--replay", "--replay-session", "--speed", "--once", "--flood"})
        EXPECT_NE(talker.Output().find(option), std::string::npos) << option;
}

// The far end of either kind of line, as the test drives it.
struct FarEnd {
    std::function<std::string(const std::function<bool(const std::string&)>&)> ReadUntil;
    std::function<void(const std::string&)> Write;
};

struct LineKind {
    const char* Name;
    // Starts a talker on this kind of line and hands over its far end.
    std::function<FarEnd(std::unique_ptr<TalkerProcess>&, ScopedDeviceDirectory&)> Start;
};

std::ostream& operator<<(std::ostream& out, const LineKind& k)
{
    return out << k.Name;
}

const LineKind lineKinds[] = {
    {"OwnPseudoTerminal",
     [](std::unique_ptr<TalkerProcess>& talker, ScopedDeviceDirectory&) {
         talker = std::make_unique<TalkerProcess>(std::vector<std::string>{"--seed", "3", "--rate", "5"});
         EXPECT_TRUE(talker->WaitForDevice()) << talker->Errors();
         // Opening exclusively works: the talker holds no lock of its own.
         auto side = std::make_shared<TerminalSide>("COM7");
         return FarEnd{[side](const auto& done) { return side->ReadUntil(done); },
                       [side](const std::string& bytes) { side->Write(bytes); }};
     }},
    {"DeviceByPath",
     [](std::unique_ptr<TalkerProcess>& talker, ScopedDeviceDirectory& dir) {
         auto pty = std::make_shared<testing_support::PseudoTerminal>();
         talker = std::make_unique<TalkerProcess>(
             std::vector<std::string>{"--seed", "3", "--rate", "5", "--device", pty->SlavePath()});
         EXPECT_EQ(talker->WaitForDevice(), pty->SlavePath()) << talker->Errors();
         EXPECT_EQ(fs::read_symlink(dir.Path() / "COM7"), pty->SlavePath());
         return FarEnd{[pty](const auto& done) { return testing_support::ReadUntil(pty->MasterFd(), done); },
                       [pty](const std::string& bytes) { pty->Send(bytes); }};
     }},
    {"TcpListen",
     [](std::unique_ptr<TalkerProcess>& talker, ScopedDeviceDirectory& dir) {
         talker = std::make_unique<TalkerProcess>(
             std::vector<std::string>{"--seed", "3", "--rate", "5", "--tcp-listen", "0"});
         const std::string name = talker->WaitForDevice().value_or("");
         EXPECT_EQ(fs::read_symlink(dir.Path() / "COM7"), name) << talker->Errors();
         const auto server = serial::ParseNetworkName(name);
         if (!server || server->Endpoint.Host != "127.0.0.1")
             throw std::runtime_error("the talker serves on '" + name + "'");
         auto client = std::make_shared<TcpConnection>(ConnectTo("127.0.0.1", server->Endpoint.Port));
         return FarEnd{[client](const auto& done) { return testing_support::ReadUntil(client->Fd(), done); },
                       [client](const std::string& bytes) { client->Send(bytes); }};
     }},
    {"UdpSend",
     [](std::unique_ptr<TalkerProcess>& talker, ScopedDeviceDirectory& dir) {
         auto peer = std::make_shared<UdpPeer>();
         const std::string destination = "127.0.0.1:" + std::to_string(peer->Port());
         talker = std::make_unique<TalkerProcess>(
             std::vector<std::string>{"--seed", "3", "--rate", "5", "--udp-send", destination});
         EXPECT_EQ(talker->WaitForDevice(), "udp://" + destination) << talker->Errors();
         EXPECT_EQ(fs::read_symlink(dir.Path() / "COM7"), "udp://" + destination);
         // An answer goes to where the datagrams come from, once one has come.
         return FarEnd{[peer](const auto& done) { return peer->ReceiveUntil(done); },
                       [peer](const std::string& bytes) {
                           peer->ReceiveUntil([](const std::string& got) { return !got.empty(); });
                           peer->Reply(bytes);
                       }};
     }},
};

class TalkerLines : public testing::TestWithParam<LineKind> {};

TEST_P(TalkerLines, CarryWholeEpochsOfValidSentences)
{
    ScopedDeviceDirectory dir;
    std::unique_ptr<TalkerProcess> talker;
    FarEnd far = GetParam().Start(talker, dir);
    const std::string received = far.ReadUntil([](const std::string& r) { return HoldsWholeEpoch(r); });
    ASSERT_TRUE(HoldsWholeEpoch(received)) << talker->Errors();

    // The first line may have been cut into where the far end came in.
    const auto lines = nmea_check::Lines(received.substr(received.find("$GPGGA")));
    std::vector<std::string> addresses;
    for (const std::string& line : lines) {
        EXPECT_EQ(nmea_check::FramingFault(line), "") << line;
        addresses.push_back(nmea_check::Fields(line)[0]);
        if (addresses.back() == "GPZDA")
            break;
    }
    ASSERT_GE(addresses.size(), 6u);
    EXPECT_EQ(std::vector(addresses.begin(), addresses.begin() + 3), (std::vector<std::string>{"GPGGA", "GPGSA", "GPGSV"}));
    EXPECT_EQ(std::vector(addresses.end() - 3, addresses.end()), (std::vector<std::string>{"GPRMC", "GPVTG", "GPZDA"}));
}

TEST_P(TalkerLines, ShowWhatTheFarEndSendsReadably)
{
    ScopedDeviceDirectory dir;
    std::unique_ptr<TalkerProcess> talker;
    FarEnd far = GetParam().Start(talker, dir);
    far.Write(std::string("$PXXX,1*00\r\nhi\x01\xff", 16));
    EXPECT_TRUE(talker->WaitForOutput("$PXXX,1*00<CR><LF>\nhi<0x01><0xFF>")) << talker->Output();
    talker->Signal(SIGINT);
    EXPECT_TRUE(ExitedCleanly(talker->WaitForExit())) << talker->Errors();
}

INSTANTIATE_TEST_SUITE_P(Kinds, TalkerLines, testing::ValuesIn(lineKinds), [](const auto& info) { return info.param.Name; });

// A real GPS's bytes are lost while nobody listens. This one must not keep them in
// the pseudo-terminal for whoever opens it next, neither before the first opening nor
// after someone has opened and closed it.
TEST(TalkerNobodyListening, LeavesNothingWaitingForTheNextOpener)
{
    ScopedDeviceDirectory dir;
    // At 115200 baud and 20 epochs a second, some 9 KiB a second would pile up.
    TalkerProcess talker({"--seed", "4", "--rate", "20", "--baud", "115200"});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    constexpr double bytesPerSecond = 11520;

    // Bytes waiting just after opening: at most what the talker can send from the
    // opening on, and a chunk in flight.
    const auto openAndCount = [&] {
        const auto before = std::chrono::steady_clock::now();
        auto side = std::make_unique<TerminalSide>("COM7");
        const int waiting = side->Waiting();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        EXPECT_LE(waiting, 1024 + 2 * bytesPerSecond * seconds) << "bytes kept from before the opening";
        return side;
    };
    // Let the talker get through a good many chunks, that is, sleep between them 40
    // times, with nobody at the far end.
    const auto letItTalkToNobody = [&] {
        const long start = talker.Sleeps();
        ASSERT_GE(start, 0);
        ASSERT_TRUE(talker.WaitUntil([&] { return talker.Sleeps() >= start + 40; }));
    };

    letItTalkToNobody();
    {
        auto side = openAndCount();
        EXPECT_TRUE(HoldsWholeEpoch(side->ReadUntil(HoldsWholeEpoch)));
        // Reading no more until the queue is nearly full, then closing: what is left
        // unread must not reach the next opener either.
        ASSERT_TRUE(talker.WaitUntil([&] { return side->Waiting() >= 4000; }));
    }
    letItTalkToNobody();
    openAndCount();
}

} // namespace

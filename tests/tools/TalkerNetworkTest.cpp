// The talker on the network: as a TCP server, one client at a time, the next once the
// one before has gone, as the multiplexers it stands in for serve NMEA; sending
// datagrams, idle between epochs whether or not anyone listens.
#include "platform/serial/NetworkName.h"

#include "LoopbackSockets.h"
#include "TalkerProcess.h"
#include "TerminalSide.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/ioctl.h>

using namespace testing_support;

namespace {

std::size_t Count(const std::string& Text, const std::string& Part)
{
    std::size_t count = 0;
    for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

// Paced, and as fast as the client takes it (where the talker learns of a client gone
// from a failed write).
class TalkerTcpServer : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TalkerTcpServer, ServesOneClientAtATimeAndTheNextOnceItHasGone)
{
    ScopedDeviceDirectory devices;
    std::vector<std::string> arguments = GetParam();
    arguments.insert(arguments.end(), {"--tcp-listen", "0"});
    TalkerProcess talker(arguments);
    const auto server = serial::ParseNetworkName(talker.WaitForDevice().value_or(""));
    ASSERT_TRUE(server) << talker.Errors();
    const std::uint16_t port = server->Endpoint.Port;

    TcpConnection first = ConnectTo("127.0.0.1", port);
    EXPECT_TRUE(HoldsWholeEpoch(ReadUntil(first.Fd(), HoldsWholeEpoch)));
    TcpConnection second = ConnectTo("127.0.0.1", port);
    // Two more epochs for the one served, and meanwhile nothing for the other.
    const std::string more = ReadUntil(first.Fd(), [](const std::string& r) { return Count(r, "$GPZDA") >= 2; });
    EXPECT_GE(Count(more, "$GPZDA"), 2u);
    int waiting = -1;
    ASSERT_EQ(ioctl(second.Fd(), FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0);

    first.Close();
    EXPECT_TRUE(HoldsWholeEpoch(ReadUntil(second.Fd(), HoldsWholeEpoch))) << talker.Errors();
}

INSTANTIATE_TEST_SUITE_P(Pacing, TalkerTcpServer,
                         testing::Values(std::vector<std::string>{"--seed", "5", "--rate", "5"},
                                         std::vector<std::string>{"--seed", "5", "--flood"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& Info) {
                             return Info.param.back() == "--flood" ? std::string("Flood") : std::string("Paced");
                         });

// Every datagram to a port where nothing listens comes back refused, the usual state
// before the program opens its UDP name: the talker must sleep through it as it
// sleeps on a line nobody has open (a spinning one takes most of a core), and be heard
// as soon as something listens.
TEST(TalkerUdpSend, StaysIdleWhileNothingListensAndIsHeardOnceSomethingDoes)
{
    using namespace std::chrono;
    ScopedDeviceDirectory devices;
    const std::uint16_t port = FreeUdpPort();
    TalkerProcess talker({"--seed", "5", "--rate", "5", "--udp-send", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();

    // The first epoch goes out at once, and its refusal comes back at once.
    const auto start = steady_clock::now();
    const double cpuAtStart = talker.CpuSeconds();
    talker.WaitUntil([&] { return steady_clock::now() >= start + seconds(1); });
    const double elapsed = duration<double>(steady_clock::now() - start).count();
    const double cpu = talker.CpuSeconds() - cpuAtStart;
    EXPECT_LT(cpu, 0.1 * elapsed) << cpu << " s of CPU in " << elapsed << " s";

    UdpPeer listener("127.0.0.1", port);
    EXPECT_TRUE(HoldsWholeEpoch(listener.ReceiveUntil(HoldsWholeEpoch))) << talker.Errors();
}

} // namespace

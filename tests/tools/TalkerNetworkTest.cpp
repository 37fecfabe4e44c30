// The talker as a TCP server: one client at a time, the next once the one before has
// gone, as the multiplexers it stands in for serve NMEA.
#include "platform/serial/NetworkName.h"

#include "LoopbackSockets.h"
#include "TalkerProcess.h"
#include "TerminalSide.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

} // namespace

// The talker and the serial engine together, as the program uses them: the port opens
// the talker's COM name (a pseudo-terminal through the real Linux backend, or the
// talker's TCP server or UDP datagrams on the loopback address) and hears whole, valid
// epochs; what it writes reaches the talker.
#include "comm/VaComm.h"
#include "platform/core/Synchronize.h"

#include "LoopbackSockets.h"
#include "NamedCase.h"
#include "NmeaCheck.h"
#include "TalkerProcess.h"
#include "TerminalSide.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

using namespace testing_support;

namespace {

class Listener : public IVaCommUser {
public:
    Listener() : Link(this) {}
    void HandleEvents(int) override {}
    void HandleData(PVaData Data, int Count) override { Received.append(Data, static_cast<std::size_t>(Count)); }
    std::string Received;
    TVaDispatcher Link;
};

struct Line : NamedCase {
    // Where the talker talks, as its options say.
    std::function<std::vector<std::string>()> Arguments;
};

class TalkerThroughEngine : public testing::TestWithParam<Line> {};

TEST_P(TalkerThroughEngine, ThePortReceivesWholeValidEpochsAndIsHeard)
{
    ScopedDeviceDirectory devices;
    std::vector<std::string> arguments{"--seed", "7", "--com", "7", "--baud", "38400"};
    for (const std::string& argument : GetParam().Arguments())
        arguments.push_back(argument);
    TalkerProcess talker(arguments);
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();

    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.SetBaudrate(br38400);
    Listener listener;
    port.InsertClient(&listener.Link);
    port.Open();
    ASSERT_TRUE(WaitUntil([&] {
        const std::size_t start = listener.Received.find("$GPGGA");
        return start != std::string::npos && HoldsWholeEpoch(listener.Received.substr(start)) &&
               listener.Received.find("$GPGGA", listener.Received.find("$GPZDA", start)) != std::string::npos;
    }, std::chrono::seconds(30)));

    // One epoch, from its GGA to its ZDA, each sentence framed and checksummed.
    const std::string stream = listener.Received.substr(listener.Received.find("$GPGGA"));
    std::vector<std::string> order;
    for (const std::string& sentence : nmea_check::Lines(stream)) {
        EXPECT_EQ(nmea_check::FramingFault(sentence), "") << sentence;
        const std::string address = nmea_check::Fields(sentence).at(0);
        if (order.empty() || order.back() != address)
            order.push_back(address);
        if (address == "GPZDA")
            break;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"GPGGA", "GPGSA", "GPGSV", "GPRMC", "GPVTG", "GPZDA"}));

    ASSERT_TRUE(port.WriteText("$PTLM,HELLO*00\r\n"));
    EXPECT_TRUE(talker.WaitUntil([&] {
        platform::CheckSynchronize(0);
        return talker.Output().find("$PTLM,HELLO*00<CR><LF>") != std::string::npos;
    })) << talker.Output();
    port.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TalkerThroughEngine,
    testing::Values(Line{{"PseudoTerminal"}, [] { return std::vector<std::string>{}; }},
                    Line{{"TcpServer"}, [] { return std::vector<std::string>{"--tcp-listen", "0"}; }},
                    // The talker sends where the port is about to listen.
                    Line{{"UdpDatagrams"},
                         [] {
                             return std::vector<std::string>{"--udp-send",
                                                             "127.0.0.1:" + std::to_string(FreeUdpPort())};
                         }}),
    CaseName());

} // namespace

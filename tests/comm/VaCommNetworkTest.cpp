// Network sources through the engine: COM20 linked to TCP and UDP endpoints on the
// loopback addresses, opened, read, written, hung up and refused as a user's port is.
#include "comm/VaComm.h"
#include "platform/core/Synchronize.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"
#include "LoopbackSockets.h"
#include "NamedCase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

using namespace testing_support;

namespace {

using namespace std::chrono_literals;

const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

class NetworkPort : public testing::Test {
protected:
    NetworkPort()
    {
        Port.SetPortNum(20);
        Port.InsertClient(&Client.Link);
    }
    ~NetworkPort() override { Port.Close(); }

    std::string OpenError()
    {
        try {
            Port.Open();
        } catch (const EVaCommError& e) {
            return e.Message();
        }
        return "opened";
    }

    bool Received(const std::string& Text)
    {
        return WaitUntil([&] { return Client.Data().find(Text) != std::string::npos; }, 30s);
    }

    // What the peer receives, while the main thread goes on serving the port.
    template <typename Peer>
    std::string ReceiveAll(Peer& From, std::size_t Count)
    {
        std::string got;
        WaitUntil([&] {
            got += From.Receive(Count - got.size(), 5ms);
            return got.size() >= Count;
        }, 30s);
        return got;
    }

    ScopedDeviceDirectory Devices;
    RecordingClient Client;
    TVaComm Port{nullptr};
};

struct AddressForm : NamedCase {
    const char* ListenOn;
    const char* Host;   // as the link writes it
};

class TcpNameForms : public NetworkPort, public testing::WithParamInterface<AddressForm> {};

TEST_P(TcpNameForms, ReachTheServerAndCarryBytesBothWays)
{
    std::unique_ptr<TcpListener> server;
    try {
        server = std::make_unique<TcpListener>(GetParam().ListenOn);
    } catch (const std::system_error& e) {
        GTEST_SKIP() << "no " << GetParam().ListenOn << " here: " << e.what();
    }
    Devices.Link("COM20", std::string("tcp://") + GetParam().Host + ":" + std::to_string(server->Port()));
    Port.Open();
    TcpConnection peer = server->Accept();
    peer.Send(gga);
    EXPECT_TRUE(Received(gga)) << Client.Data();
    ASSERT_TRUE(Port.WriteText("$PTLM,HELLO*00\r\n"));
    EXPECT_EQ(ReceiveAll(peer, 16), "$PTLM,HELLO*00\r\n");
}

INSTANTIATE_TEST_SUITE_P(Hosts, TcpNameForms,
                         testing::Values(AddressForm{{"Ipv4Address"}, "127.0.0.1", "127.0.0.1"},
                                         AddressForm{{"Ipv6Address"}, "::1", "[::1]"},
                                         AddressForm{{"HostName"}, "127.0.0.1", "localhost"}),
                         CaseName());

TEST_F(NetworkPort, ADeviceNameThatIsAUrlNeedsNoLink)
{
    TcpListener server;
    Port.SetDeviceName(server.Url());
    Port.Open();
    EXPECT_EQ(Port.Handle()->Path(), server.Url());
    TcpConnection peer = server.Accept();
    peer.Send(gga);
    EXPECT_TRUE(Received(gga));
}

TEST_F(NetworkPort, ThePeerClosingEndsReceivingWithoutSpinningAndThePortOpensAgain)
{
    TcpListener server;
    Devices.Link("COM20", server.Url());
    Port.SetMonitorEvents({ceError, ceRxChar, ceCts, ceDsr, ceRlsd, ceRing, ceBreak});
    // Handling on the port's own threads: none of them then waits for the main thread
    // while it sleeps to measure, so a spinning one shows.
    Port.SetSyncThreads(false);
    Port.Open();
    {
        TcpConnection peer = server.Accept();
        peer.Send(gga);
        ASSERT_TRUE(Received(gga));
        EXPECT_LT(CpuOverASecond(), 0.3) << "an idle connection costs nothing";
        peer.Send("$GPZDA,last*00\r\n");
    }
    ASSERT_TRUE(Received("$GPZDA,last*00\r\n")) << "what came before the close is not lost";
    EXPECT_LT(CpuOverASecond(), 0.3) << "a closed connection must not be polled again and again";
    // Writing to it fails (the peer answers with a reset), and fails calmly.
    ASSERT_TRUE(Port.WriteText("$PTLM,NOBODY*00\r\n"));
    ASSERT_TRUE(Port.WriteText("$PTLM,NOBODY*00\r\n"));
    EXPECT_LT(CpuOverASecond(), 0.3) << "nor written to again and again";
    Port.Close();
    EXPECT_FALSE(Port.Active());

    Port.Open();
    TcpConnection again = server.Accept();
    again.Send("$GPRMC,again*00\r\n");
    EXPECT_TRUE(Received("$GPRMC,again*00\r\n"));
}

// Connecting takes up to 3 s when the server does not answer; the main thread goes on
// serving the work other threads hand to it meanwhile (a GUI keeps painting).
TEST_F(NetworkPort, AnOpenThatWaitsForTheServerKeepsServingTheMainThread)
{
    TcpListener server("127.0.0.1", 0);
    TcpConnection filling = ConnectTo("127.0.0.1", server.Port()); // a full backlog: no answer
    Devices.Link("COM20", server.Url());
    std::atomic<bool> opening{false};
    std::atomic<bool> servedWhileOpening{false};
    std::atomic<bool> handedOver{false};
    std::thread handingOver([&] {
        while (!opening)
            std::this_thread::yield();
        platform::RunOnMainThread([&] { servedWhileOpening = opening.load(); });
        handedOver = true;
    });
    opening = true;
    EXPECT_EQ(OpenError(), "Can't open specified device COM20 (Error 110, Connection timed out)");
    opening = false;
    EXPECT_TRUE(WaitUntil([&] { return handedOver.load(); }));
    handingOver.join();
    EXPECT_TRUE(servedWhileOpening);
}

// After the peer has closed and what it sent has been read, reads and status queries
// fail as on a serial device that went away, and a wait without limit ends.
TEST_F(NetworkPort, ReadsAfterThePeerClosedFailAndAWaitWithoutLimitEnds)
{
    TcpListener server;
    Devices.Link("COM20", server.Url());
    Port.RemoveClient(&Client.Link);
    Port.SetMonitorEvents({}); // the program reads for itself
    Port.Open();
    {
        TcpConnection peer = server.Accept();
        peer.Send("abc");
        ASSERT_TRUE(WaitUntil([&] { return Port.ReadBufUsed() == 3; }));
    }
    std::string got;
    ASSERT_TRUE(WaitUntil([&] {
        got += Port.ReadText();
        return got.size() >= 3;
    }));
    EXPECT_EQ(got, "abc");
    EXPECT_FALSE(Port.WaitChar(-1));
    try {
        Port.ReadBufUsed();
        ADD_FAILURE() << "no error";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Error retrieving statistics (5), Input/output error");
    }
}

// "80 % full" once, when an arrival crosses the mark, as on a serial device.
TEST_F(NetworkPort, EightyPercentFullIsReportedOnceWhenCrossed)
{
    TcpListener server;
    Devices.Link("COM20", server.Url());
    Port.RemoveClient(&Client.Link);
    Port.SetMonitorEvents({ceRxChar, ceRxFlag, ceRx80Full});
    Port.EventChars()->SetEventChar('!');
    int reports = 0;
    bool sentinel = false;
    Port.OnRx80Full = [&](TObject*) { ++reports; };
    Port.OnRxFlag = [&](TObject*) { sentinel = true; };
    Port.Open(); // nobody reads: what arrives stays in the 4096-byte queue
    TcpConnection peer = server.Accept();
    std::size_t sent = 0;
    const auto arrive = [&](const std::string& Bytes) {
        peer.Send(Bytes);
        sent += Bytes.size();
        ASSERT_TRUE(WaitUntil([&] { return Port.ReadBufUsed() == static_cast<int>(sent); }));
    };
    arrive(std::string(3500, 'a'));
    for (int i = 0; i < 5; ++i)
        arrive(std::string(50, 'b'));
    arrive("!");
    ASSERT_TRUE(WaitUntil([&] { return sentinel; }));
    EXPECT_EQ(reports, 1);
}

// Before any datagram has come there is nobody to write to: what is typed fails at
// once and is dropped, reported once for the whole run, and never reaches whoever
// sends first. After that the port answers the last sender.
TEST_F(NetworkPort, UdpDropsWritesBeforeAnyDatagramReportsThemOnceAndAnswersTheLastSender)
{
    UdpPeer peer;
    const std::uint16_t port = FreeUdpPort();
    Devices.Link("COM20", "udp://127.0.0.1:" + std::to_string(port));
    std::vector<std::uint32_t> errors;
    Port.OnError = [&](TObject*, std::uint32_t Errors) { errors.push_back(Errors); };
    Port.Open();
    for (const char* early : {"$PTLM,EARLY1*00\r\n", "$PTLM,EARLY2*00\r\n", "$PTLM,EARLY3*00\r\n"}) {
        ASSERT_TRUE(Port.WriteText(early));
        ASSERT_TRUE(WaitUntil([&] { return Port.WriteBufUsed() == 0; })) << "dropped, not kept for a later peer";
    }
    ASSERT_TRUE(WaitUntil([&] { return !errors.empty(); }));

    peer.SendTo(port, gga);
    EXPECT_TRUE(Received(gga));
    ASSERT_TRUE(Port.WriteText("$PTLM,LATER*00\r\n"));
    EXPECT_EQ(ReceiveAll(peer, 16), "$PTLM,LATER*00\r\n") << "nothing typed before the first datagram";
    ASSERT_TRUE(Port.WriteText("$PTLM,AGAIN*00\r\n"));
    EXPECT_EQ(ReceiveAll(peer, 16), "$PTLM,AGAIN*00\r\n");

    EXPECT_EQ(errors, std::vector<std::uint32_t>{CE_IOE}) << "one failed write reported for the run";
    const std::vector<int> events = Client.Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](int Mask) { return Mask & EV_ERR; }), 1);
}

TEST_F(NetworkPort, ADirectWriteBeforeAnyDatagramRaisesTheWriteError)
{
    Devices.Link("COM20", "udp://127.0.0.1:" + std::to_string(FreeUdpPort()));
    Port.SetDirectWrite(true);
    Port.Open();
    try {
        Port.WriteBuf("x", 1);
        ADD_FAILURE() << "no error";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Write error (89), Destination address required");
    }
}

// A network has no line, but a rate of 0 or below is no rate for it either.
TEST_F(NetworkPort, ARateOfZeroOrBelowIsRefusedAsOnASerialDevice)
{
    Devices.Link("COM20", "udp://127.0.0.1:" + std::to_string(FreeUdpPort()));
    for (const std::int32_t rate : {-9600, 0}) {
        SCOPED_TRACE(rate);
        Port.SetUserBaudrate(rate);
        Port.SetBaudrate(brUser);
        EXPECT_EQ(OpenError(), "Error writing dcb (22), Invalid argument");
        EXPECT_FALSE(Port.Active());
    }
}

TEST_F(NetworkPort, TheLineSettingIsTakenAndModemLinesFailAsOnAPseudoTerminal)
{
    TcpListener server;
    Devices.Link("COM20", server.Url());
    Port.SetBaudrate(br4800);
    Port.SetParity(paEven);
    Port.Open();
    serial::DeviceControlBlock block;
    ASSERT_TRUE(Port.Handle()->GetState(block));
    EXPECT_EQ(block.BaudRate, 4800u);
    EXPECT_EQ(block.Parity, serial::EVENPARITY);
    try {
        Port.SetDTR(true);
        ADD_FAILURE() << "no error";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Error calling comm function (25), Inappropriate ioctl for device");
    }
}

struct OpenFailure : NamedCase {
    // Makes the far end, kept in Keep while the port opens; the URL COM20 stands for.
    std::function<std::string(std::vector<std::shared_ptr<void>>& Keep)> FarEnd;
    const char* Message;
};

template <typename FarEnd>
std::shared_ptr<FarEnd> Kept(std::vector<std::shared_ptr<void>>& Keep, std::shared_ptr<FarEnd> Made)
{
    Keep.push_back(Made);
    return Made;
}

class NetworkOpenFailures : public NetworkPort, public testing::WithParamInterface<OpenFailure> {};

TEST_P(NetworkOpenFailures, SayWhyWithTheEnginesMessages)
{
    std::vector<std::shared_ptr<void>> keep;
    std::string url;
    try {
        url = GetParam().FarEnd(keep);
    } catch (const std::system_error& e) {
        GTEST_SKIP() << "cannot make the far end here: " << e.what();
    }
    Devices.Link("COM20", url);
    EXPECT_EQ(OpenError(), GetParam().Message) << url;
    EXPECT_FALSE(Port.Active());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NetworkOpenFailures,
    testing::Values(
        OpenFailure{{"NobodyListens"},
                    [](auto& Keep) {
                        return "tcp://127.0.0.1:" + std::to_string(Kept(Keep, std::make_shared<RefusingTcpPort>())->Port());
                    },
                    "Can't open specified device COM20 (Error 111, Connection refused)"},
        OpenFailure{{"NobodyListensOnIpv6"},
                    [](auto& Keep) {
                        return "tcp://[::1]:" + std::to_string(Kept(Keep, std::make_shared<RefusingTcpPort>("::1"))->Port());
                    },
                    "Can't open specified device COM20 (Error 111, Connection refused)"},
        // The reserved domain never resolves, network or not.
        OpenFailure{{"UnknownHost"}, [](auto&) { return std::string("tcp://no-such-receiver.invalid:10110"); },
                    "Specified device not found (COM20)."},
        // A full backlog: the kernel drops the handshake, as a server that does not answer.
        OpenFailure{{"NoAnswerInTime"},
                    [](auto& Keep) {
                        auto server = Kept(Keep, std::make_shared<TcpListener>("127.0.0.1", 0));
                        Kept(Keep, std::make_shared<TcpConnection>(ConnectTo("127.0.0.1", server->Port())));
                        return server->Url();
                    },
                    "Can't open specified device COM20 (Error 110, Connection timed out)"},
        OpenFailure{{"UdpPortTaken"},
                    [](auto& Keep) {
                        return "udp://127.0.0.1:" + std::to_string(Kept(Keep, std::make_shared<UdpPeer>())->Port());
                    },
                    "Can't open specified device COM20 (Error 98, Address already in use)"},
        OpenFailure{{"UdpPortTakenOnOneAddress"},
                    [](auto& Keep) {
                        return "udp://:" + std::to_string(Kept(Keep, std::make_shared<UdpPeer>())->Port());
                    },
                    "Can't open specified device COM20 (Error 98, Address already in use)"},
        OpenFailure{{"MalformedName"}, [](auto&) { return std::string("tcp://127.0.0.1"); },
                    "Can't open specified device COM20 (Error 22, Invalid argument)"}),
    CaseName());

} // namespace

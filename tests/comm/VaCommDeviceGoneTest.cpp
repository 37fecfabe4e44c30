// OnDeviceGone: a pseudo-terminal whose far side closes, a TCP peer that closes, and
// queued bytes that keep failing on the simulated device; once per opening, where the
// port's handlers run, and never while the port closes.
#include "comm/VaComm.h"
#include "platform/core/Synchronize.h"
#include "platform/serial/SerialConstants.h"

#include "CommTestSupport.h"
#include "LoopbackSockets.h"
#include "NamedCase.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/ioctl.h>

using namespace testing_support;

namespace {

const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

// A far end that the port opens as COM7 and that can go away and come back.
class FarEnd {
public:
    virtual ~FarEnd() = default;
    // Makes COM7 stand for a new far end, ready for the port to open.
    virtual void Start(ScopedDeviceDirectory& Devices) = 0;
    // Once the port has opened it: whatever the far end needs to serve it.
    virtual void Serve() {}
    virtual void Send(const std::string& Bytes) = 0;
    // The far end goes away.
    virtual void Vanish() = 0;
    // Whether the port has taken what was sent from the system: a pseudo-terminal
    // that hangs up drops what its slave has not read.
    virtual bool Taken() { return true; }
};

class PtyFarEnd : public FarEnd {
public:
    void Start(ScopedDeviceDirectory& Devices) override
    {
        FPty = std::make_unique<PseudoTerminal>();
        Devices.Link("COM7", FPty->SlavePath());
    }
    void Send(const std::string& Bytes) override { FPty->Send(Bytes); }
    void Vanish() override { FPty->HangUp(); }
    bool Taken() override
    {
        // A poll first moves what the far side wrote to where the count sees it.
        pollfd slave{FPty->SlaveFd(), POLLIN, 0};
        int waiting = -1;
        return poll(&slave, 1, 0) >= 0 && ioctl(FPty->SlaveFd(), FIONREAD, &waiting) == 0 && waiting == 0;
    }

private:
    std::unique_ptr<PseudoTerminal> FPty;
};

class TcpFarEnd : public FarEnd {
public:
    void Start(ScopedDeviceDirectory& Devices) override
    {
        FPeer.reset();
        FServer = std::make_unique<TcpListener>();
        Devices.Link("COM7", FServer->Url());
    }
    void Serve() override { FPeer = std::make_unique<TcpConnection>(FServer->Accept()); }
    void Send(const std::string& Bytes) override { FPeer->Send(Bytes); }
    void Vanish() override { FPeer->Close(); }

private:
    std::unique_ptr<TcpListener> FServer;
    std::unique_ptr<TcpConnection> FPeer;
};

struct GoneCase : NamedCase {
    std::function<std::unique_ptr<FarEnd>()> Make;
    bool Sync;
};

class DeviceGone : public testing::TestWithParam<GoneCase> {
protected:
    DeviceGone() : Far(GetParam().Make())
    {
        Port.SetPortNum(7);
        Port.SetSyncThreads(GetParam().Sync);
        Port.InsertClient(&Client.Link);
        Port.OnDeviceGone = [this](TObject* Sender) {
            std::lock_guard lock(FMutex);
            EXPECT_EQ(Sender, &Port);
            if (GetParam().Sync) {
                EXPECT_TRUE(platform::IsMainThread()) << "handlers run on the main thread";
            }
            DataAtGone = Client.Data();
            ++Reports;
        };
    }
    ~DeviceGone() override { Port.Close(); }

    int ReportCount()
    {
        std::lock_guard lock(FMutex);
        return Reports;
    }

    void OpenAndReceive(const std::string& Bytes)
    {
        Far->Start(Devices);
        Port.Open();
        Far->Serve();
        Far->Send(Bytes);
        ASSERT_TRUE(WaitUntil([&] { return Client.Data().ends_with(Bytes); }));
    }

    ScopedDeviceDirectory Devices;
    std::unique_ptr<FarEnd> Far;
    RecordingClient Client;
    TVaComm Port{nullptr};
    std::mutex FMutex;
    int Reports = 0;
    std::string DataAtGone;
};

TEST_P(DeviceGone, IsReportedOncePerOpeningAfterWhatCameBefore)
{
    OpenAndReceive(gga);
    Far->Vanish();
    ASSERT_TRUE(WaitUntil([&] { return ReportCount() == 1; }));
    {
        std::lock_guard lock(FMutex);
        EXPECT_EQ(DataAtGone, gga) << "what came before is delivered first";
    }
    // Writes to it fail now; the port has told its news already.
    EXPECT_TRUE(Port.WriteText("$PTLM,GONE*00\r\n"));
    EXPECT_TRUE(Port.Active()) << "the port stays open until it is closed";
    Port.Close();
    EXPECT_EQ(ReportCount(), 1);

    OpenAndReceive("$GPZDA,again*00\r\n");
    EXPECT_EQ(ReportCount(), 1) << "a new opening starts quiet";
    Far->Vanish();
    EXPECT_TRUE(WaitUntil([&] { return ReportCount() == 2; })) << "and reports its own end";
}

// A long gathering still looks at the device now and then: what comes meanwhile is
// taken from the system long before the interval ends, and a hang-up ends the wait.
TEST_P(DeviceGone, WhileGatheringWhatCameIsDeliveredAndTheNewsDoesNotWaitForTheInterval)
{
    Port.SetGatherInterval(60000);
    OpenAndReceive(gga);
    // The first starts the gathering, the second comes while it waits.
    std::string sent = gga;
    for (const std::string more : {"$GPZDA,201530.00,04,07,2002,00,00*60\r\n", "$GPVTG,054.7,T,034.4,M*17\r\n"}) {
        Far->Send(more);
        sent += more;
        ASSERT_TRUE(WaitUntil([&] { return Far->Taken(); })) << "left with the system while the port gathers";
    }
    Far->Vanish();
    ASSERT_TRUE(WaitUntil([&] { return ReportCount() == 1; })) << "the news waited for the interval";
    std::lock_guard lock(FMutex);
    EXPECT_EQ(DataAtGone, sent);
}

// While a flood still comes in, watched at every arrival when gathered: the news
// comes once, after an unbroken part of the flood, and Close works as always.
TEST_P(DeviceGone, DuringAFloodIsReportedOnceAfterAnUnbrokenPartOfIt)
{
    HangWatchdog watchdog("a hang-up during a flood");
    std::string flood;
    while (flood.size() < 256 * 1024)
        flood += gga;
    for (const int gather : {0, 80}) {
        SCOPED_TRACE(gather);
        const int reports = ReportCount();
        Port.SetGatherInterval(gather);
        // Unlike the flood, so that it tells when this opening has begun.
        OpenAndReceive("$GPZDA,201530.00,04,07,2002,00,00*60\r\n");
        const std::string before = Client.Data();
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            Far->Send(flood);
            sent = true;
        });
        const bool allSent = WaitUntil([&] { return sent.load(); });
        sender.join();
        ASSERT_TRUE(allSent);
        Far->Vanish();
        ASSERT_TRUE(WaitUntil([&] { return ReportCount() == reports + 1; }));
        {
            std::lock_guard lock(FMutex);
            EXPECT_TRUE(DataAtGone.size() > before.size() && (before + flood).starts_with(DataAtGone))
                << "received " << DataAtGone.size() - before.size() << " of " << flood.size() << " bytes";
            EXPECT_EQ(Client.Data(), DataAtGone) << "data after the news";
        }
        Port.Close();
        EXPECT_FALSE(Port.Active());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceGone,
    testing::Values(GoneCase{{"PseudoTerminalOnTheMainThread"}, [] { return std::make_unique<PtyFarEnd>(); }, true},
                    GoneCase{{"PseudoTerminalOnThePortsThreads"}, [] { return std::make_unique<PtyFarEnd>(); }, false},
                    GoneCase{{"TcpPeerOnTheMainThread"}, [] { return std::make_unique<TcpFarEnd>(); }, true},
                    GoneCase{{"TcpPeerOnThePortsThreads"}, [] { return std::make_unique<TcpFarEnd>(); }, false}),
    CaseName());

// The news is handed to the main thread; if the port is closed before the main thread
// takes it, it is old news and is dropped.
TEST(DeviceGoneWhileClosing, IsNotReported)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    // On the heap: ThreadSanitizer takes locks at a stack address that an earlier
    // test's other locks had for the same ones.
    const auto port = std::make_unique<TVaComm>(nullptr);
    port->SetPortNum(7);
    int reports = 0;
    port->OnDeviceGone = [&](TObject*) { ++reports; };
    port->Open();
    HandOverCounter handOvers;
    pty.HangUp();
    ASSERT_TRUE(handOvers.WaitFor(1)) << "the event thread hands the news over";
    port->Close(); // runs what was handed over while it waits for the threads
    EXPECT_EQ(reports, 0);
}

class FailingWrites : public testing::Test {
protected:
    FailingWrites()
    {
        // No event thread: only the writes can tell that the device has gone.
        Port.SetMonitorEvents({});
        Port.OnDeviceGone = [this](TObject*) { ++Reports; };
        Port.OnError = [this](TObject*, std::uint32_t Errors) { FailuresSeen += (Errors & CE_IOE) != 0; };
        Port.Open();
        Device->Refuse(serial::SimulatedPort::Operation::Write, EIO);
    }
    ~FailingWrites() override { Port.Close(); }

    std::shared_ptr<serial::SimulatedPort> Device = serial::SimulatedPort::Create();
    SimulatedComm Port{Device};
    int Reports = 0;
    int FailuresSeen = 0;
};

TEST_F(FailingWrites, ThatKeepFailingMeanTheDeviceHasGoneOnce)
{
    ASSERT_TRUE(Port.WriteText("$PTLM,1*00\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return Reports == 1; }));
    EXPECT_EQ(FailuresSeen, 1) << "the failing run is reported to OnError once, as before";
    ASSERT_TRUE(Port.WriteText("$PTLM,2*00\r\n"));
    const int tries = Device->Snapshot().Writes;
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Writes >= tries + 2; }));
    EXPECT_EQ(Reports, 1);
}

TEST_F(FailingWrites, ThatRecoverAreNoNews)
{
    ASSERT_TRUE(Port.WriteText("$PTLM,1*00\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return FailuresSeen == 1; }));
    Device->ClearRefusals();
    ASSERT_TRUE(WaitUntil([&] { return Device->Snapshot().Output == "$PTLM,1*00\r\n"; }));
    EXPECT_EQ(Reports, 0);
}

} // namespace

// The receive path: bytes from the far end to a client's HandleData, with the handling
// on the main thread (as the program runs it) and on the event thread. The far end is
// the far side of a pseudo-terminal, or a TCP server on the loopback address that the
// port's COM name stands for: the network figure beside the serial one. "gather" is the
// port's GatherInterval in ms (the main window gathers for 80).
#include "comm/VaComm.h"

#include "LoopbackSockets.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace testing_support;

namespace {

class CountingClient : public IVaCommUser {
public:
    CountingClient() : Link(this) {}
    void HandleEvents(int) override {}
    void HandleData(PVaData, int Count) override { Received += static_cast<std::size_t>(Count); }
    std::atomic<std::size_t> Received{0};
    TVaDispatcher Link;
};

// COM7 as a pseudo-terminal.
class PseudoTerminalSource {
public:
    explicit PseudoTerminalSource(const ScopedDeviceDirectory& Devices) { Devices.Link("COM7", FPty.SlavePath()); }
    void Opened() {}
    void Send(const std::string& Bytes) { FPty.Send(Bytes); }

private:
    PseudoTerminal FPty;
};

// COM7 as a TCP server on 127.0.0.1.
class TcpSource {
public:
    explicit TcpSource(const ScopedDeviceDirectory& Devices) { Devices.Link("COM7", FServer.Url()); }
    void Opened() { FPeer.emplace(FServer.Accept()); }
    void Send(const std::string& Bytes) { FPeer->Send(Bytes); }

private:
    TcpListener FServer;
    std::optional<TcpConnection> FPeer;
};

template <typename Source>
void BM_ReceivePath(benchmark::State& State)
{
    ScopedDeviceDirectory devices;
    Source source(devices);
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.SetSyncThreads(State.range(0) != 0);
    port.SetGatherInterval(static_cast<int>(State.range(2)));
    CountingClient client;
    port.InsertClient(&client.Link);
    port.Open();
    source.Opened();
    const std::string chunk(State.range(1), '$');
    double cpu = 0;
    for (auto _ : State) {
        client.Received = 0;
        const double cpuBefore = ProcessCpuSeconds();
        std::thread sender([&] { source.Send(chunk); });
        WaitUntil([&] { return client.Received >= chunk.size(); }, std::chrono::seconds(60));
        sender.join();
        cpu += ProcessCpuSeconds() - cpuBefore;
    }
    port.Close();
    const double megabytes = static_cast<double>(State.iterations()) * static_cast<double>(chunk.size()) / 1e6;
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * State.range(1));
    State.counters["cpu_s_per_MB"] = cpu / megabytes;
}

BENCHMARK_TEMPLATE(BM_ReceivePath, PseudoTerminalSource)
    ->ArgNames({"sync", "bytes", "gather"})
    ->Args({1, 1 << 20, 0})
    ->Args({0, 1 << 20, 0})
    ->Args({1, 1 << 20, 80})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_TEMPLATE(BM_ReceivePath, TcpSource)
    ->ArgNames({"sync", "bytes", "gather"})
    ->Args({1, 1 << 20, 0})
    ->Args({0, 1 << 20, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// The receive path: bytes from the far side of a pseudo-terminal to a client's
// HandleData, with the handling on the main thread (as the program runs it) and on
// the event thread.
#include "comm/VaComm.h"

#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

void BM_ReceivePath(benchmark::State& State)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.SetSyncThreads(State.range(0) != 0);
    CountingClient client;
    port.InsertClient(&client.Link);
    port.Open();
    const std::string chunk(State.range(1), '$');
    double cpu = 0;
    for (auto _ : State) {
        client.Received = 0;
        const double cpuBefore = ProcessCpuSeconds();
        std::thread sender([&] { pty.Send(chunk); });
        WaitUntil([&] { return client.Received >= chunk.size(); }, std::chrono::seconds(60));
        sender.join();
        cpu += ProcessCpuSeconds() - cpuBefore;
    }
    port.Close();
    const double megabytes = static_cast<double>(State.iterations()) * static_cast<double>(chunk.size()) / 1e6;
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * State.range(1));
    State.counters["cpu_s_per_MB"] = cpu / megabytes;
}

BENCHMARK(BM_ReceivePath)
    ->ArgNames({"sync", "bytes"})
    ->Args({1, 1 << 20})
    ->Args({0, 1 << 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

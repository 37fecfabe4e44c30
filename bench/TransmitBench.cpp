// The transmit path: bytes from WriteBuf through the output queue and the write
// thread to the far side of a pseudo-terminal.
#include "comm/VaComm.h"

#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace testing_support;

namespace {

// Each iteration writes 1 MiB (1 << 20 bytes) through WriteBuf in blocks of range(1) bytes, with
// range(0) as the write queue size. A reader thread drains the pseudo-terminal's far side at the
// same time, and a short count skips the run with an error.
void BM_TransmitPath(benchmark::State& State)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    // Port number 7, set below, names COM7, which this link points at the pseudo-terminal's slave
    // side.
    devices.Link("COM7", pty.SlavePath());
    TVaComm port(nullptr);
    port.SetPortNum(7);
    port.SetSyncThreads(false);
    port.Buffers()->SetWriteSize(static_cast<TVaIntW>(State.range(0)));
    port.Buffers()->SetWriteTimeout(10000);
    port.Open();
    const std::size_t total = 1 << 20;
    const std::string block(static_cast<std::size_t>(State.range(1)), 'x');
    for (auto _ : State) {
        std::atomic<std::size_t> received{0};
        // The reader runs on its own thread while this one writes, and waits up to 60 seconds for
        // the whole 1 MiB.
        std::thread reader([&] { received = pty.Receive(total, std::chrono::seconds(60)).size(); });
        for (std::size_t sent = 0; sent < total; sent += block.size())
            port.WriteBuf(block.data(), static_cast<int>(block.size()));
        reader.join();
        if (received != total)
            State.SkipWithError("bytes lost");
    }
    port.Close();
    // Throughput counts the full 1 MiB for each iteration.
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * total));
}

BENCHMARK(BM_TransmitPath)
    ->ArgNames({"queue", "block"})
    ->Args({2048, 1})
    ->Args({2048, 64})
    ->Args({2048, 1024})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

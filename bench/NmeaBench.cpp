// The NMEA reader's cost per received byte: the recordings of tests/data/nmea, all
// of them one after another, fed in blocks of a size a serial read brings.
#include "nmea/Monitor.h"
#include "nmea/Reader.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

namespace {

const std::string& Recordings()
{
    static const std::string all = [] {
        std::string bytes;
        for (const std::string& name : testing_support::RecordingNames(NMEA_TESTDATA_DIR))
            bytes += testing_support::ReadFile(std::filesystem::path(NMEA_TESTDATA_DIR) / name);
        return bytes;
    }();
    return all;
}

// Hands Bytes to Take in blocks of Block bytes.
template <typename Taker>
void InBlocks(const std::string& Bytes, std::size_t Block, Taker&& Take)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(Bytes.data());
    for (std::size_t at = 0; at < Bytes.size(); at += Block)
        Take(data + at, std::min(Block, Bytes.size() - at));
}

// Finding the sentences and their faults alone.
void BM_Reader(benchmark::State& State)
{
    const std::string& bytes = Recordings();
    std::size_t sentences = 0;
    nmea::Reader reader([&](const nmea::Sentence& Item) { sentences += Item.Problems.Bits() != 0xFF; });
    for (auto _ : State)
        InBlocks(bytes, static_cast<std::size_t>(State.range(0)), [&](const std::uint8_t* Data, std::size_t Size) {
            reader.Feed(Data, Size);
        });
    benchmark::DoNotOptimize(sentences);
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * bytes.size()));
    State.counters["sentences"] = static_cast<double>(sentences) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_Reader)->Arg(64)->Arg(4096)->Arg(32768);

// The sentence monitor's whole work: reading, counting per sentence and decoding the fix.
void BM_Monitor(benchmark::State& State)
{
    const std::string& bytes = Recordings();
    nmea::Monitor monitor;
    const nmea::SteadyTime now{};
    for (auto _ : State)
        InBlocks(bytes, static_cast<std::size_t>(State.range(0)), [&](const std::uint8_t* Data, std::size_t Size) {
            monitor.Feed(Data, Size, now);
        });
    benchmark::DoNotOptimize(monitor.Statistics().Totals().Sentences);
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * bytes.size()));
}
BENCHMARK(BM_Monitor)->Arg(4096);

// Sentences of as many distinct addresses as the argument, one of each in a mixed
// order: what noise or a hostile device can send, which must not make each sentence
// cost more.
void BM_MonitorManyAddresses(benchmark::State& State)
{
    std::string bytes;
    for (std::int64_t i = 0; i < State.range(0); ++i) {
        const std::int64_t mixed = i * 7919 % State.range(0);   // 7919, a prime: each once
        const std::string body = "GPQ" + std::to_string(1'000'000 + mixed) + ",1";
        const auto sum = std::accumulate(body.begin(), body.end(), 0, [](int Sum, char Byte) { return Sum ^ Byte; });
        static constexpr char hex[] = "0123456789ABCDEF";
        bytes += "$" + body + "*" + hex[sum >> 4] + hex[sum & 15] + "\r\n";
    }
    nmea::Monitor monitor;
    const nmea::SteadyTime now{};
    for (auto _ : State)
        InBlocks(bytes, 4096, [&](const std::uint8_t* Data, std::size_t Size) { monitor.Feed(Data, Size, now); });
    benchmark::DoNotOptimize(monitor.Statistics().Totals().Sentences);
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * bytes.size()));
}
BENCHMARK(BM_MonitorManyAddresses)->Arg(10)->Arg(1000)->Arg(20000);

} // namespace

BENCHMARK_MAIN();

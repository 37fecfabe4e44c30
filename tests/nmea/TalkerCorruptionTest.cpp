// The talker told to lie (--corrupt): what the reader finds wrong in what it sent is
// exactly what it owns up to on standard error.
#include "ReadSentences.h"

#include "nmea/Monitor.h"

#include "Corruption.h"
#include "DamageReports.h"
#include "EpochSource.h"
#include "PseudoTerminal.h"
#include "Replay.h"
#include "SimulatedReceiver.h"
#include "TalkerProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <unistd.h>

using namespace nmea;
using namespace nmea_testing;
using testing_support::DamageReport;
using testing_support::DamageReports;
using testing_support::DamagedStream;
using testing_support::TalkerProcess;
namespace fs = std::filesystem;

namespace {

// Which sentences of a stream are faulty and how, by their number from 1.
using FaultsByNumber = std::map<std::uint64_t, FaultClass>;

struct Findings {
    FaultsByNumber Faulty;
    SentenceTotals Totals;
};

// Counts and faulty sentences as the monitor takes a stream in.
class Watch {
public:
    Watch()
    {
        // Sentences are numbered from 1 in the order they are handed over. Only the ones with a
        // fault class other than None are recorded, under their number.
        FMonitor.OnSentence = [this](const Sentence& Item) {
            ++FNumber;
            if (Item.Class() != FaultClass::None)
                FFaulty[FNumber] = Item.Class();
        };
    }
    void Feed(std::string_view Bytes) { FMonitor.Feed(nmea_testing::Bytes(Bytes), Bytes.size(), SteadyTime()); }
    void Finish() { FMonitor.Finish(SteadyTime()); }
    // This copies the faulty sentences and the totals, so the Watch can be discarded afterwards.
    Findings Found() const { return {FFaulty, FMonitor.Statistics().Totals()}; }

private:
    Monitor FMonitor;
    std::uint64_t FNumber = 0;
    FaultsByNumber FFaulty;
};

Findings Watched(std::string_view Stream)
{
    Watch watch;
    watch.Feed(Stream);
    // Finish hands over a sentence still unfinished at the end of the stream, so it is counted as
    // well.
    watch.Finish();
    return watch.Found();
}

// The faults the undamaged stream had, and those the reports add.
FaultsByNumber ExpectedFaults(FaultsByNumber Undamaged, const std::vector<DamageReport>& Reports)
{
    // A report on a sentence that was already faulty replaces its class. "wrong checksum" maps to
    // Checksum and every other kind maps to Other.
    for (const DamageReport& report : Reports)
        Undamaged[report.Number] = report.Kind == "wrong checksum" ? FaultClass::Checksum : FaultClass::Other;
    return Undamaged;
}

void ExpectCountsAsReported(const Findings& Undamaged, const Findings& Damaged, const std::vector<DamageReport>& Reports)
{
    EXPECT_EQ(Damaged.Faulty, ExpectedFaults(Undamaged.Faulty, Reports));
    std::map<std::string, std::uint64_t> kinds;
    for (const DamageReport& report : Reports)
        ++kinds[report.Kind];
    // Damage neither adds nor removes sentences, so Sentences stays as it was. Only the fault
    // totals grow, one per report of each kind.
    SentenceTotals expected = Undamaged.Totals;
    expected.BadChecksums += kinds["wrong checksum"];
    expected.OtherFaults += kinds["missing checksum"] + kinds["cut"] + kinds["overlong"];
    EXPECT_EQ(Damaged.Totals, expected);
    EXPECT_EQ(kinds.size(), 4u) << "every kind of damage, at least once";
}

class TalkerCorruption : public testing::TestWithParam<std::string> {};

TEST_P(TalkerCorruption, ReplayedToAPseudoTerminalIsCountedByTheReaderAsTheTalkerReports)
{
    const fs::path recording = fs::path(NMEA_TESTDATA_DIR) / GetParam();
    const std::vector<std::string> sentences = talker::ReplaySentences(testing_support::ReadFile(recording));
    testing_support::PseudoTerminal line;
    // The fixed seed makes the damage repeatable from run to run.
    TalkerProcess talker({"--device", line.SlavePath(), "--no-link", "--replay", recording.string(), "--once", "--flood",
                          "--corrupt", "0.1", "--seed", "5"});

    Watch received;
    std::string bytes;
    // Each poll drains what the master side has ready, feeding the same bytes both to the Watch
    // and to the copy. Waiting ends once the copy equals the undamaged sentences with the reported
    // damage applied to them.
    const bool all = talker.WaitUntil([&] {
        char block[4096];
        for (ssize_t n; (n = read(line.MasterFd(), block, sizeof block)) > 0;) {
            received.Feed(std::string_view(block, static_cast<std::size_t>(n)));
            bytes.append(block, static_cast<std::size_t>(n));
        }
        return bytes == DamagedStream(sentences, DamageReports(talker.Errors()));
    });
    ASSERT_TRUE(all) << bytes.size() << " bytes came\n" << talker.Errors();
    received.Finish();

    // The baseline is the same recording replayed with no damage, passed through a fresh Watch.
    ExpectCountsAsReported(Watched(testing_support::ReplayedBytes(GetParam())), received.Found(),
                           DamageReports(talker.Errors()));
    // The talker is stopped with SIGTERM, and it must still exit cleanly.
    talker.Signal(SIGTERM);
    EXPECT_TRUE(testing_support::ExitedCleanly(talker.WaitForExit())) << talker.Errors();
}

INSTANTIATE_TEST_SUITE_P(Nmea, TalkerCorruption, testing::ValuesIn(testing_support::RecordingNames(NMEA_TESTDATA_DIR)),
                         RecordingCaseName());

// The receiver's epochs through the damage, in this process.
struct Corrupted {
    std::string Bytes;
    std::string Report;
};

Corrupted Epochs(double Rate, std::optional<std::uint64_t> Seed)
{
    // A fixed start time, so that two runs differ only by their seeds.
    const talker::UtcTime start = std::chrono::sys_days{std::chrono::year{2024} / 6 / 1};
    std::string report;
    talker::CorruptingSource source(std::make_unique<talker::EpochSource>(talker::SimulatedReceiver(3, start, 1)), Rate,
                                    talker::DamageSeed(Seed), [&](const std::string& Line) { report += Line + '\n'; });
    std::string bytes;
    // Forty epochs, taken one after another from the corrupting source.
    for (int epoch = 0; epoch < 40; ++epoch)
        bytes += source.Next(nullptr);
    return {bytes, report};
}

TEST(TalkerCorruptionOfEpochs, IsTheSameUnderASeedAndCountedByTheReaderAsReported)
{
    // Running again with the same seed must reproduce both the bytes and the report, while seed 12
    // must give different bytes.
    const Corrupted damaged = Epochs(0.2, 11);
    const Corrupted again = Epochs(0.2, 11);
    EXPECT_EQ(again.Bytes, damaged.Bytes);
    EXPECT_EQ(again.Report, damaged.Report);
    EXPECT_NE(Epochs(0.2, 12).Bytes, damaged.Bytes);

    // A rate of 0 must damage nothing and report nothing. Its findings become the baseline for the
    // damaged run.
    const Corrupted undamaged = Epochs(0, 11);
    EXPECT_EQ(undamaged.Report, "");
    const Findings sound = Watched(undamaged.Bytes);
    EXPECT_TRUE(sound.Faulty.empty());
    ExpectCountsAsReported(sound, Watched(damaged.Bytes), DamageReports(damaged.Report));
}

TEST(TalkerCorruptionOfEpochs, WithoutASeedDiffersFromRunToRun)
{
    // Without a seed, two runs must give different bytes.
    EXPECT_NE(Epochs(0.2, std::nullopt).Bytes, Epochs(0.2, std::nullopt).Bytes);
}

} // namespace

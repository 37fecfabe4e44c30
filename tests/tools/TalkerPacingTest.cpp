// Measured, benchmark-style, over ten seconds of a real pseudo-terminal: the pace the
// talker keeps at 4800 baud, and what pacing costs it in CPU time. Both bounds follow
// from pacing (ten bits a character) and from sleeping instead of spinning, not from
// how fast our code happens to be.
#include "NmeaCheck.h"
#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TerminalSide.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace std::chrono;
using testing_support::TalkerProcess;
using testing_support::TerminalSide;

namespace {

std::string Sentence(const std::string& Body)
{
    unsigned sum = 0;
    for (char c : Body)
        sum ^= static_cast<unsigned char>(c);
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", sum);
    return "$" + Body + "*" + checksum;
}

TEST(TalkerPacing, At4800BaudTheLineCarries4800BitsASecondForUnderOnePercentOfACore)
{
    testing_support::TemporaryDirectory files;
    testing_support::ScopedDeviceDirectory dir;
    // Replayed back to back, a log keeps the line busy all the time. LF line ends and
    // notes, as some recordings have them: CR LF is what must arrive.
    std::vector<std::string> sentences;
    std::string log = "# recorded for the pacing test\n";
    for (int i = 0; i < 60; ++i) {
        sentences.push_back(Sentence("GPTXT,01,01,02,pacing line " + std::to_string(i)) + "\r\n");
        log += sentences.back().substr(0, sentences.back().size() - 2) + "\n";
    }
    const auto file = files.Path() / "pacing.log";
    std::ofstream(file) << log;

    TalkerProcess talker({"--replay", file.string(), "--baud", "4800"});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    TerminalSide side("COM7");

    // The clock starts with the first bytes in.
    std::string received = side.ReadUntil([](const std::string& r) { return !r.empty(); });
    ASSERT_FALSE(received.empty()) << talker.Errors();
    const auto start = steady_clock::now();
    const double cpuAtStart = talker.CpuSeconds();
    const auto end = start + seconds(10);
    const std::string measured = side.ReadUntil([&](const std::string&) { return steady_clock::now() >= end; },
                                                seconds(30));
    const double elapsed = duration<double>(steady_clock::now() - start).count();
    const double cpu = talker.CpuSeconds() - cpuAtStart;

    const double bitsPerSecond = static_cast<double>(measured.size()) * 10 / elapsed;
    RecordProperty("bits_per_second", std::to_string(bitsPerSecond));
    RecordProperty("cpu_share_percent", std::to_string(100 * cpu / elapsed));
    EXPECT_GE(bitsPerSecond, 4800 * 0.95) << measured.size() << " bytes in " << elapsed << " s";
    EXPECT_LE(bitsPerSecond, 4800 * 1.05) << measured.size() << " bytes in " << elapsed << " s";
    EXPECT_LT(cpu, 0.01 * elapsed) << cpu << " s of CPU in " << elapsed << " s";

    // Whole sentences from the first line end on, in the log's order, round and round.
    received += measured;
    const auto lines = nmea_check::Lines(received.substr(received.find("\r\n") + 2));
    ASSERT_GT(lines.size(), sentences.size()) << "the log did not loop";
    const auto first = std::find(sentences.begin(), sentences.end(), lines.front());
    ASSERT_NE(first, sentences.end()) << lines.front();
    for (std::size_t i = 0, next = static_cast<std::size_t>(first - sentences.begin()); i < lines.size(); ++i, ++next)
        ASSERT_EQ(lines[i], sentences[next % sentences.size()]) << "line " << i;
}

} // namespace

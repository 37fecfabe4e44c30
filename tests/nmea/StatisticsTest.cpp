// Counts per talker and formatter and in all, with times the test chooses.
#include "ReadSentences.h"

#include "nmea/Monitor.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace nmea;
using namespace nmea_testing;
using namespace std::chrono_literals;

namespace {

// A default SteadyTime. Every time in these tests is an offset from it, so no real clock is
// involved.
const SteadyTime start{};

class MonitorFeed : public testing::Test {
protected:
    // Every feed carries a time chosen by the test, which becomes the LastSeen of the rows it
    // touches.
    void Feed(const std::string& Bytes, SteadyTime Now) { Watched.Feed(nmea_testing::Bytes(Bytes), Bytes.size(), Now); }

    Monitor Watched;
};

const std::string gga = "$GNGGA,120213.000,5957.0062,N,01100.6429,E,2,00,1.3,168.9,M,39.5,M,,*4A\r\n";
const std::string badGga = "$GNGGA,120214.000,5957.0062,N,01100.6429,E,2,00,1.3,168.9,M,39.5,M,,*00\r\n";
const std::string zda = "$GPZDA,120213.000,31,07,2022,+00,00*79\r\n";
const std::string pmtk = "$PMTK001,604,3*32\r\n";

// Rows appear in the order their address first came, not sorted, and both GGAs share one row.
TEST_F(MonitorFeed, KeepsARowPerTalkerAndFormatterInTheOrderTheyCame)
{
    Feed(zda + gga, start);
    // The bad GGA is counted and flagged, the binary bytes between the sentences are skipped, and
    // "$GPZDA,1" stays unfinished in the reader.
    Feed(badGga + "\xB5\x62\x01\x07" + pmtk + "$GPZDA,1", start + 2500ms);

    const std::vector<SentenceRow>& rows = Watched.Statistics().Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Talker + rows[0].Formatter, "GPZDA");
    EXPECT_EQ(rows[0].Count, 1u);
    EXPECT_EQ(rows[0].LastSeen, start);
    EXPECT_EQ(rows[1].Talker + rows[1].Formatter, "GNGGA");
    EXPECT_EQ(rows[1].Count, 2u);
    EXPECT_EQ(rows[1].Errors, 1u);
    EXPECT_EQ(rows[1].LastSeen, start + 2500ms);
    EXPECT_EQ(rows[1].LastSentence, badGga);
    EXPECT_EQ(rows[2].Kind, SentenceKind::Proprietary);
    EXPECT_EQ(rows[2].Talker, "");
    EXPECT_EQ(rows[2].Formatter, "MTK001");

    // The ZDA still on its way counts once it has ended.
    EXPECT_EQ(Watched.Statistics().Totals(), (SentenceTotals{4, 1, 0, 4}));
    Feed(",31,07,2022,+00,00*79\r\n", start + 3s);
    EXPECT_EQ(Watched.Statistics().Totals(), (SentenceTotals{5, 2, 0, 4}));
    EXPECT_EQ(rows[0].Errors, 1u);   // its first field is cut short: a wrong checksum
}

// 3000 sentences over the 401 addresses GPQ0 to GPQ400 have no checksum, yet each one still
// counts. Feeding them a second time after ResetCounts must give the same counts, not double them,
// and no address may have two rows.
TEST_F(MonitorFeed, CountsEachOfManyAddressesInAMixedOrderOnItsOwnRowAgainAfterReset)
{
    std::map<std::string, std::uint64_t> expected;
    std::mt19937 random(3);
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
        const std::string address = "GPQ" + std::to_string(std::uniform_int_distribution(0, 400)(random));
        ++expected[address];
        bytes += "$" + address + ",1\r\n";
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Watched.ResetCounts();
        Feed(bytes, start);
        std::map<std::string, std::uint64_t> counted;
        for (const SentenceRow& row : Watched.Statistics().Rows()) {
            EXPECT_EQ(counted.count(row.Talker + row.Formatter), 0u) << row.Formatter;
            counted[row.Talker + row.Formatter] = row.Count;
        }
        EXPECT_EQ(counted, expected);
    }
}

TEST_F(MonitorFeed, ResetCountsKeepsTheFixAndResetForgetsEverything)
{
    // The five noise bytes after gga count towards the stream offset, which is gga.size() + 5.
    Feed(gga + "noise", start);
    Watched.ResetCounts();
    EXPECT_TRUE(Watched.Statistics().Rows().empty());
    EXPECT_EQ(Watched.Statistics().Totals(), SentenceTotals{});
    // Quality 2 comes from the fix field of gga, which ResetCounts leaves in place.
    EXPECT_EQ(Watched.CurrentFix().Quality, 2);
    EXPECT_EQ(Watched.Stream().Offset(), gga.size() + 5);

    Watched.Reset();
    EXPECT_EQ(Watched.CurrentFix(), Fix{});
    EXPECT_EQ(Watched.Stream().Offset(), 0u);
}

TEST_F(MonitorFeed, HandsEachSentenceOnAfterCountingIt)
{
    std::vector<std::uint64_t> begins;
    // The handler checks that Totals already includes the sentence it is being handed.
    Watched.OnSentence = [&](const Sentence& Item) {
        begins.push_back(Item.Begin);
        EXPECT_EQ(Watched.Statistics().Totals().Sentences, begins.size());
    };
    Feed("xx" + gga + zda, start);
    EXPECT_EQ(begins, (std::vector<std::uint64_t>{2, 2 + gga.size()}));
}

TEST(SentenceRate, IsPerSecondOverTheLastTenWholeSecondsFromTheFirstOnes)
{
    RateCounter rate;
    // No rate exists before a whole second has ended.
    EXPECT_EQ(rate.Hz(start + 5s), std::nullopt);
    // Five a second from 0.1 s to 14.9 s, looked at on the way.
    int tenth = 1;
    const auto addUpTo = [&](std::chrono::milliseconds Now) {
        for (; tenth < 150 && tenth * 100ms <= Now; tenth += 2)
            rate.Add(start + tenth * 100ms);
    };
    struct Case {
        std::chrono::milliseconds Now;
        std::optional<double> Hz;
    };
    // At 3.5 s only seconds 0 to 2 are whole: 15 sentences over 3 seconds gives 5. At 20 s the
    // window is seconds 10 to 19, which hold 25 sentences, so the rate is 25 / 10 = 2.5. At 25 s
    // the window of seconds 15 to 24 is empty, giving 0.
    for (const Case c : {Case{900ms, std::nullopt}, Case{1s, 5}, Case{3500ms, 5}, Case{15200ms, 5}, Case{20s, 2.5},
                         Case{25s, 0}, Case{1h, 0}}) {
        SCOPED_TRACE(c.Now.count());
        addUpTo(c.Now);
        EXPECT_EQ(rate.Hz(start + c.Now), c.Hz);
    }
}

TEST(SentenceRate, KeepsTheOldestSecondOfTheWindowWhileTheNextOneGoesOn)
{
    RateCounter rate;
    rate.Add(start + 500ms);
    // The sentence at 10.5 s falls in second 10, which is not yet whole at 10.9 s, so it is left
    // out of the first reading.
    rate.Add(start + 10500ms);
    EXPECT_EQ(rate.Hz(start + 10900ms), 0.1);   // seconds 0 to 9
    rate.Add(start + 11500ms);
    EXPECT_EQ(rate.Hz(start + 11900ms), 0.1);   // seconds 1 to 10
    EXPECT_EQ(rate.Hz(start + 12s), 0.2);       // seconds 2 to 11
}

} // namespace

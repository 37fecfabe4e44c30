/*
 * Tests the Pacer, which keeps a line's clock from the bytes sent at a baud rate, and the
 * EpochSource that times simulated epochs against that clock. The tests advance the clock only
 * with Send and IdleUntil.
 */
#include "EpochSource.h"
#include "Pacer.h"

#include "NmeaCheck.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono;
using talker::Pacer;

namespace {

class TalkerPacer : public testing::TestWithParam<unsigned> {};

TEST_P(TalkerPacer, AnHourOfBytesTakesAnHourWithoutDrift)
{
    // Sent in chunks, as the talker does: no rounding may add up.
    Pacer line(GetParam());
    // Baud / 10 bytes a second for an hour; e.g. 4800 baud gives 480 a second and 1 728 000 in the
    // hour.
    const std::uint64_t total = std::uint64_t{GetParam()} / 10 * 3600;
    for (std::uint64_t sent = 0; sent < total;) {
        const std::size_t chunk = std::min<std::uint64_t>(line.ChunkBytes(), total - sent);
        line.Send(chunk);
        sent += chunk;
    }
    EXPECT_EQ(line.LineTime(), hours{1});
}

TEST_P(TalkerPacer, HandsOverAtMostATenthOfASecondAtOnce)
{
    Pacer line(GetParam());
    EXPECT_GE(line.ChunkBytes(), 1u);
    // A tenth of a second's bytes, and at least one: 38400 baud allows 384, 300 baud allows 3.
    EXPECT_LE(line.ChunkBytes(), std::max(1u, GetParam() / 10 / 10));
}

INSTANTIATE_TEST_SUITE_P(Rates, TalkerPacer, testing::Values(300u, 4800u, 9600u, 38400u, 115200u, 921600u));

TEST(TalkerPacer, IdleTimeIsNotMadeUpFor)
{
    Pacer line(4800);
    line.Send(480);
    EXPECT_EQ(line.LineTime(), seconds{1});
    // Idling to a time already past changes nothing. Idling to 3 s moves the clock there, and 48
    // bytes then add 0.1 s.
    line.IdleUntil(milliseconds{500});
    EXPECT_EQ(line.LineTime(), seconds{1});
    line.IdleUntil(seconds{3});
    line.Send(48);
    EXPECT_EQ(line.LineTime(), milliseconds{3100});
}

struct Schedule {
    unsigned Baud;
    int Rate;
    bool EpochsFit;
};

std::ostream& operator<<(std::ostream& out, const Schedule& s)
{
    return out << s.Baud << " baud, " << s.Rate << " Hz";
}

class TalkerEpochSchedule : public testing::TestWithParam<Schedule> {};

// Drives the source as the talker does, on the line's clock alone.
TEST_P(TalkerEpochSchedule, NeverFallsMoreThanAnEpochBehind)
{
    const Schedule schedule = GetParam();
    const auto start = sys_days{year{2024} / 6 / 1} + hours{12};
    talker::EpochSource source(talker::SimulatedReceiver(3, start, schedule.Rate));
    Pacer line(schedule.Baud);
    const duration<double> period = seconds{1} / double(schedule.Rate);
    std::optional<double> previous;
    int skipped = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string epoch = source.Next(&line);
        // The time field of the epoch's first line, as seconds after the noon start.
        const double stamp = *nmea_check::TimeOfDay(nmea_check::Fields(nmea_check::Lines(epoch).at(0))[1]) - 12 * 3600;
        const double sentAt = duration<double>(line.LineTime()).count();
        EXPECT_GE(sentAt + 1e-9, stamp) << "sent before its time";
        // An epoch must leave no earlier than its time stamp and less than one period after it.
        EXPECT_LT(sentAt - stamp, period.count() + 1e-9) << "epoch " << i << " sent too late";
        if (previous) {
            EXPECT_GT(stamp, *previous);
            // Gaps between stamps count in whole periods; at 5 Hz, stamps 0.4 and 0.8 give
            // round(2) − 1 = 1 skipped.
            skipped += static_cast<int>(std::lround((stamp - *previous) / period.count())) - 1;
        }
        previous = stamp;
        // Sending the epoch advances the line clock before the next call.
        line.Send(epoch.size());
    }
    if (schedule.EpochsFit) {
        EXPECT_EQ(skipped, 0);
    } else {
        EXPECT_GT(skipped, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, TalkerEpochSchedule,
                         testing::Values(Schedule{38400, 1, true}, Schedule{38400, 5, true}, Schedule{2400, 1, false},
                                         Schedule{9600, 10, false}, Schedule{115200, 10, true}));

} // namespace

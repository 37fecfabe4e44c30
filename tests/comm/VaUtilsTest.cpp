/*
 * Checks the tick-counter timeout: BeginTimeout records a start tick and a length, and
 * TimeoutExpired compares the ticks elapsed since then with that length. The table passes explicit
 * start and now ticks so that the 32-bit wrap can be tested; the last test reads the real counter.
 */
#include "comm/VaUtils.h"

#include <gtest/gtest.h>

namespace {

struct TimeoutCase {
    const char* What;
    std::uint32_t Start;
    std::uint32_t Timeout;
    std::uint32_t Now;
    bool Expired;
};

// Prints the description, so gtest names a failing row by it.
std::ostream& operator<<(std::ostream& out, const TimeoutCase& c)
{
    return out << c.What;
}

class TimeoutCases : public testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeoutCases, MeasureElapsedTimeModuloTheCounter)
{
    const TimeoutCase& c = GetParam();
    TVaTimeout t;
    BeginTimeout(t, c.Timeout, c.Start);
    // Expiry needs strictly more elapsed ticks than the timeout: with start 5000 and timeout 1000,
    // now 6000 is still live and 6001 has expired.
    EXPECT_EQ(TimeoutExpired(t, c.Now), c.Expired) << c.What;
}

constexpr std::uint32_t wrapStart = 0xFFFFFFFFu - 255; // 256 ms before the counter wraps

// wrapStart + 512 overflows to 256, yet 256 - wrapStart modulo 2^32 is still 512, below 1000;
// +1024 gives 1024 and expires.
INSTANTIATE_TEST_SUITE_P(
    Ticks, TimeoutCases,
    testing::Values(TimeoutCase{"exactly the time-out is not yet expired", 5000, 1000, 6000, false},
                    TimeoutCase{"one millisecond more is", 5000, 1000, 6001, true},
                    TimeoutCase{"at once", 5000, 1000, 5000, false},
                    TimeoutCase{"512 ms after a start near the wrap", wrapStart, 1000, wrapStart + 512, false},
                    TimeoutCase{"1024 ms after a start near the wrap", wrapStart, 1000, wrapStart + 1024, true},
                    TimeoutCase{"zero time-out expires after one tick", 7, 0, 8, true}));

TEST(Timeout, BeginTimeoutReadsTheTickCounter)
{
    TVaTimeout t;
    BeginTimeout(t, 60000);
    EXPECT_EQ(t.Timeout, 60000u);
    // Read right after BeginTimeout, far less than 60 s has passed.
    EXPECT_FALSE(TimeoutExpired(t));
}

} // namespace

/*
 * Tests SimulatedReceiver, which gives one epoch of NMEA text per call from a seed, a start time
 * and an epochs-per-second rate. Read parses an epoch into fields per sentence. Those are checked
 * for framing, sentence order, agreement between GGA, GSA, RMC, VTG and ZDA, and spacing in time.
 * Samples collects position, speed and course over many epochs, so the movement they describe can
 * be compared with the reported speed and course. A seed must always give the same bytes, and an
 * epoch must not depend on which earlier epochs were asked for.
 */
#include "SimulatedReceiver.h"

#include "NmeaCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

using namespace std::chrono;
using talker::SimulatedReceiver;

namespace {

// Every receiver here starts at this instant, so only the seed and rate make runs differ.
const talker::UtcTime start = sys_days{year{2024} / 6 / 1} + hours{12};

// The sentences of one epoch by address, GSV in order.
struct Epoch {
    std::vector<std::string> Order;
    std::vector<std::string> Gga, Gsa, Rmc, Vtg, Zda;
    std::vector<std::vector<std::string>> Gsv;
};

// A later sentence with the same address replaces an earlier one, except GSV, whose pieces are all
// kept in order; Order records every address as met.
Epoch Read(const std::string& Text)
{
    Epoch epoch;
    for (const std::string& line : nmea_check::Lines(Text)) {
        auto fields = nmea_check::Fields(line);
        epoch.Order.push_back(fields[0]);
        if (fields[0] == "GPGGA") epoch.Gga = fields;
        else if (fields[0] == "GPGSA") epoch.Gsa = fields;
        else if (fields[0] == "GPGSV") epoch.Gsv.push_back(fields);
        else if (fields[0] == "GPRMC") epoch.Rmc = fields;
        else if (fields[0] == "GPVTG") epoch.Vtg = fields;
        else if (fields[0] == "GPZDA") epoch.Zda = fields;
    }
    return epoch;
}

std::vector<std::string> Epochs(std::uint64_t Seed, int Count, int Rate = 1)
{
    SimulatedReceiver receiver(Seed, start, Rate);
    std::vector<std::string> epochs;
    for (int i = 0; i < Count; ++i)
        epochs.push_back(receiver.Epoch(static_cast<std::uint64_t>(i)));
    return epochs;
}

class TalkerSeeds : public testing::TestWithParam<std::uint64_t> {};

TEST_P(TalkerSeeds, GiveTheSameBytesEveryTimeAndOthersGiveOthers)
{
    const auto first = Epochs(GetParam(), 300);
    EXPECT_EQ(first, Epochs(GetParam(), 300));
    // A neighbouring seed must change something within 300 epochs.
    EXPECT_NE(first, Epochs(GetParam() + 1, 300));
}

TEST_P(TalkerSeeds, GiveTheSameEpochsWhateverIsSkipped)
{
    // Asking directly for epochs 7 and 39 must match the run from 0, so no epoch depends on the
    // calls made before it.
    const auto all = Epochs(GetParam(), 40);
    SimulatedReceiver skipping(GetParam(), start, 1);
    EXPECT_EQ(skipping.Epoch(0), all[0]);
    EXPECT_EQ(skipping.Epoch(7), all[7]);
    EXPECT_EQ(skipping.Epoch(39), all[39]);
}

// The largest 64-bit seed is included, so GetParam() + 1 in the first test wraps to 0.
INSTANTIATE_TEST_SUITE_P(Some, TalkerSeeds, testing::Values(0u, 1u, 42u, 0xFFFFFFFFFFFFFFFFu));

class TalkerEpochs : public testing::TestWithParam<int> {};

TEST_P(TalkerEpochs, EpochsHoldEverySentenceInReceiverOrderAtTheirTime)
{
    const int rate = GetParam();
    const auto epochs = Epochs(7, 60, rate);
    std::optional<double> previousTime;
    for (const std::string& text : epochs) {
        std::string whole;
        for (const std::string& line : nmea_check::Lines(text)) {
            ASSERT_EQ(nmea_check::FramingFault(line), "") << line;
            whole += line;
        }
        // Rejoining the framed lines must rebuild the text exactly, leaving no bytes between or
        // after sentences.
        ASSERT_EQ(whole, text) << "bytes outside whole sentences";
        const Epoch epoch = Read(text);

        // Field 3 of the first GSV counts satellites in view, and one GSV holds four. For example,
        // 9 in view need (9 + 3) / 4 = 3 sentences, and at least one is expected even with none in
        // view.
        const std::size_t inView = std::stoul(epoch.Gsv.at(0)[3]);
        std::vector<std::string> expected{"GPGGA", "GPGSA"};
        expected.insert(expected.end(), std::max<std::size_t>(1, (inView + 3) / 4), "GPGSV");
        expected.insert(expected.end(), {"GPRMC", "GPVTG", "GPZDA"});
        EXPECT_EQ(epoch.Order, expected);

        // GSA fields 3 to 14 are the twelve satellite slots; the filled ones must equal GGA field
        // 7, satellites used.
        int listed = 0;
        for (int slot = 3; slot < 15; ++slot)
            listed += epoch.Gsa[slot].empty() ? 0 : 1;
        EXPECT_EQ(std::stoi(epoch.Gga[7]), listed);
        EXPECT_GE(listed, 4) << "too few satellites for a 3D fix";

        EXPECT_EQ(epoch.Rmc[1], epoch.Gga[1]);
        EXPECT_EQ(epoch.Zda[1], epoch.Gga[1]);
        const auto time = nmea_check::TimeOfDay(epoch.Gga[1]);
        ASSERT_TRUE(time) << epoch.Gga[1];
        if (previousTime) {
            // Consecutive GGA times must differ by 1/rate seconds, within just over a hundredth of
            // a second.
            EXPECT_NEAR(*time - *previousTime, 1.0 / rate, 0.0101);
        }
        previousTime = time;
    }
}

INSTANTIATE_TEST_SUITE_P(EpochsASecond, TalkerEpochs, testing::Values(1, 5, 20));

// Great-circle distance in nautical miles and the initial bearing in degrees.
std::pair<double, double> DistanceAndBearing(double Lat1, double Lon1, double Lat2, double Lon2)
{
    // Haversine on a sphere of mean Earth radius 6371008.8 m, given in nautical miles of 1852 m.
    // The atan2 bearing lies in -180..180 and is shifted into 0..360.
    constexpr double radians = std::numbers::pi / 180;
    constexpr double earthRadiusNm = 6371008.8 / 1852;
    const double p1 = Lat1 * radians, p2 = Lat2 * radians, dl = (Lon2 - Lon1) * radians;
    const double a = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
    const double distance = 2 * earthRadiusNm * std::asin(std::sqrt(a));
    const double bearing = std::atan2(std::sin(dl) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
    return {distance, std::fmod(bearing / radians + 360, 360.0)};
}

struct Sample {
    double Latitude, Longitude, Speed, Course;
};

// RMC fields 3 to 6 hold latitude, N/S, longitude and E/W; field 7 is speed in knots and field 8
// is course. A position that cannot be read records a failure and is kept as 0.
std::vector<Sample> Samples(std::uint64_t Seed, int Count)
{
    std::vector<Sample> samples;
    for (const std::string& text : Epochs(Seed, Count)) {
        const Epoch epoch = Read(text);
        const auto latitude = nmea_check::Latitude(epoch.Rmc[3], epoch.Rmc[4]);
        const auto longitude = nmea_check::Longitude(epoch.Rmc[5], epoch.Rmc[6]);
        EXPECT_TRUE(latitude && longitude);
        // GGA must carry RMC's exact position text, and VTG fields 1 and 5 RMC's course and speed.
        EXPECT_EQ(epoch.Gga[2] + epoch.Gga[3] + epoch.Gga[4] + epoch.Gga[5],
                  epoch.Rmc[3] + epoch.Rmc[4] + epoch.Rmc[5] + epoch.Rmc[6]);
        EXPECT_EQ(epoch.Vtg[1], epoch.Rmc[8]);
        EXPECT_EQ(epoch.Vtg[5], epoch.Rmc[7]);
        samples.push_back({latitude.value_or(0), longitude.value_or(0), std::stod(epoch.Rmc[7]), std::stod(epoch.Rmc[8])});
    }
    return samples;
}

class TalkerMovement : public testing::TestWithParam<std::uint64_t> {};

TEST_P(TalkerMovement, MatchesTheReportedSpeedAndCourse)
{
    // A quarter of an hour at one epoch a second.
    const auto samples = Samples(GetParam(), 900);
    // The first and last epochs are skipped because each check needs a neighbour on both sides.
    for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
        const Sample& s = samples[i];
        ASSERT_GE(s.Speed, 3) << "epoch " << i;
        ASSERT_LE(s.Speed, 30) << "epoch " << i;
        // Two seconds either side of the epoch: its speed and course are those of the
        // chord, less the positions' rounding (0.00005 minutes, under 0.1 m).
        const auto [distance, bearing] = DistanceAndBearing(samples[i - 1].Latitude, samples[i - 1].Longitude,
                                                            samples[i + 1].Latitude, samples[i + 1].Longitude);
        // The chord spans two one-second epochs, so nautical miles times 3600 / 2 gives knots;
        // 0.01 nm gives 18 knots.
        const double impliedSpeed = distance * 3600 / 2;
        EXPECT_NEAR(impliedSpeed, s.Speed, 0.3 + 0.02 * s.Speed) << "epoch " << i;
        // remainder(…, 360) folds the difference into -180..180, so a bearing of 359 against a
        // course of 1 is 2 degrees off, not 358.
        EXPECT_NEAR(std::remainder(bearing - s.Course, 360), 0, 3.5) << "epoch " << i;
        // Smooth: a boat neither turns nor speeds up in jumps.
        EXPECT_LE(std::fabs(std::remainder(s.Course - samples[i - 1].Course, 360)), 2.5) << "epoch " << i;
        EXPECT_LE(std::fabs(s.Speed - samples[i - 1].Speed), 0.5) << "epoch " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, TalkerMovement, testing::Values(1u, 2u, 3u, 4u, 99u));

TEST(TalkerMovement, TurnsAndChangesSpeedOverTime)
{
    const auto samples = Samples(5, 900);
    double minCourse = 360, maxCourse = 0, minSpeed = 100, maxSpeed = 0;
    for (const Sample& s : samples) {
        minCourse = std::min(minCourse, s.Course);
        maxCourse = std::max(maxCourse, s.Course);
        minSpeed = std::min(minSpeed, s.Speed);
        maxSpeed = std::max(maxSpeed, s.Speed);
    }
    // Course is compared without wrapping, so a track crossing north shows a spread near 360 and
    // also passes.
    EXPECT_GT(maxCourse - minCourse, 20);
    EXPECT_GT(maxSpeed - minSpeed, 1);
}

TEST(TalkerMovement, StartsInAllFourQuartersOfTheGlobe)
{
    // RMC fields 4 and 6 give the hemisphere letters, so each start adds one of four pairs; 32
    // seeds must produce all four.
    std::set<std::string> hemispheres;
    for (std::uint64_t seed = 0; seed < 32; ++seed) {
        const Epoch epoch = Read(SimulatedReceiver(seed, start, 1).Epoch(0));
        hemispheres.insert(epoch.Rmc[4] + epoch.Rmc[6]);
    }
    EXPECT_EQ(hemispheres, (std::set<std::string>{"NE", "NW", "SE", "SW"}));
}

} // namespace

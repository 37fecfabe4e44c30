/*
 * Feeds sample fixes through the talker's sentence builders and reads the output back with
 * nmea_check. One suite crosses each sentence type with each fix to check framing and field
 * counts. Others check positions, speed, course and time against the fix they came from, how GSV
 * spreads satellites over sentences, and how GSA agrees with GGA. Some tests take fixes[0] or
 * fixes[4] by index, so the order of fixes matters.
 */
#include "NmeaSentences.h"

#include "NmeaCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace std::chrono;
using talker::Fix;
using talker::SatelliteView;

namespace {

// Satellite i gets i + 1 first, a second value from 5 to 89 and a third below 360. Every fifth (i
// = 4, 9, …) gets 0 as the fourth value, and every third (i = 2, 5, …) gets false as the last, so
// from 5 satellites on both cases appear.
std::vector<SatelliteView> Satellites(int Count)
{
    std::vector<SatelliteView> satellites;
    for (int i = 0; i < Count; ++i)
        satellites.push_back({i + 1, 5 + i * 7 % 85, i * 22 % 360, i % 5 == 4 ? 0 : 30 + i, i % 3 != 2});
    return satellites;
}

struct FixCase {
    const char* Name;
    Fix Value;
};

std::ostream& operator<<(std::ostream& out, const FixCase& c)
{
    return out << c.Name;
}

Fix MakeFix(double Latitude, double Longitude, double Speed, double Course, double Variation, int SatelliteCount)
{
    Fix fix;
    // Noon UTC plus 340 ms, so the time fields carry hundredths.
    fix.Time = sys_days{year{2024} / 6 / 1} + hours{12} + milliseconds{340};
    fix.Latitude = Latitude;
    fix.Longitude = Longitude;
    fix.AltitudeMetres = 2.4;
    fix.GeoidSeparationMetres = 42.3;
    fix.SpeedKnots = Speed;
    fix.CourseDegrees = Course;
    fix.MagneticVariation = Variation;
    fix.Pdop = 1.7;
    fix.Hdop = 0.9;
    fix.Vdop = 1.4;
    fix.Satellites = Satellites(SatelliteCount);
    return fix;
}

// All four hemispheres, and the values at the edges of their formats.
const FixCase fixes[] = {
    {"NorthEast", MakeFix(54.5213, 10.3542, 12.3, 84.4, 3.1, 12)},
    {"SouthEast", MakeFix(-33.8412, 151.3508, 7.0, 182.5, 12.6, 4)},
    {"NorthWest", MakeFix(36.9801, -76.0203, 21.9, 301.0, -10.8, 16)},
    {"SouthWest", MakeFix(-22.9812, -43.1199, 5.2, 0.04, -0.3, 0)},
    {"MinutesCarry", MakeFix(54.99999999, -179.99999999, 99.9, 359.97, 0.0, 36)},
};

struct SentenceType {
    const char* Name;
    // Returns a vector because GSV may need several sentences; the other types wrap their one.
    std::function<std::vector<std::string>(const Fix&)> Make;
    // The count includes the address as field 0; the checksum is not a field.
    std::size_t FieldCount;   // 0 where it depends on the satellites
};

std::ostream& operator<<(std::ostream& out, const SentenceType& t)
{
    return out << t.Name;
}

const SentenceType sentenceTypes[] = {
    {"GGA", [](const Fix& f) { return std::vector{talker::Gga(f)}; }, 15},
    {"GSA", [](const Fix& f) { return std::vector{talker::Gsa(f)}; }, 18},
    {"GSV", [](const Fix& f) { return talker::Gsv(f.Satellites); }, 0},
    {"RMC", [](const Fix& f) { return std::vector{talker::Rmc(f)}; }, 13},
    {"VTG", [](const Fix& f) { return std::vector{talker::Vtg(f)}; }, 10},
    {"ZDA", [](const Fix& f) { return std::vector{talker::Zda(f)}; }, 7},
};

class TalkerSentence : public testing::TestWithParam<std::tuple<SentenceType, FixCase>> {};

TEST_P(TalkerSentence, IsFramedChecksummedAndShortEnough)
{
    const auto& [type, fix] = GetParam();
    for (const std::string& sentence : type.Make(fix.Value)) {
        EXPECT_EQ(nmea_check::FramingFault(sentence), "") << sentence;
        const auto fields = nmea_check::Fields(sentence);
        EXPECT_EQ(fields[0], std::string("GP") + type.Name) << sentence;
        if (type.FieldCount != 0) {
            EXPECT_EQ(fields.size(), type.FieldCount) << sentence;
        }
    }
}

// Six types by five fixes give thirty cases, named like "GGA_NorthEast".
INSTANTIATE_TEST_SUITE_P(TypesAndFixes, TalkerSentence,
                         testing::Combine(testing::ValuesIn(sentenceTypes), testing::ValuesIn(fixes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

class TalkerPositions : public testing::TestWithParam<FixCase> {};

TEST_P(TalkerPositions, ReadBackInTheirHemispheres)
{
    const Fix& fix = GetParam().Value;
    // Half of the last digit, 0.00005 minutes.
    const double tolerance = 0.00005 / 60 + 1e-12;
    // GGA holds latitude, its letter, longitude and its letter in fields 2 to 5, and RMC holds
    // them in 3 to 6; both pairs must read back within the tolerance.
    const auto gga = nmea_check::Fields(talker::Gga(fix));
    const auto rmc = nmea_check::Fields(talker::Rmc(fix));
    for (const auto& [latitude, longitude] : {std::pair{nmea_check::Latitude(gga[2], gga[3]), nmea_check::Longitude(gga[4], gga[5])},
                                              std::pair{nmea_check::Latitude(rmc[3], rmc[4]), nmea_check::Longitude(rmc[5], rmc[6])}}) {
        ASSERT_TRUE(latitude && longitude) << gga[2] << gga[3] << ' ' << gga[4] << gga[5];
        EXPECT_NEAR(*latitude, fix.Latitude, tolerance);
        EXPECT_NEAR(*longitude, fix.Longitude, tolerance);
    }
}

TEST_P(TalkerPositions, SpeedAndCourseAgreeBetweenRmcAndVtg)
{
    const Fix& fix = GetParam().Value;
    const auto rmc = nmea_check::Fields(talker::Rmc(fix));
    const auto vtg = nmea_check::Fields(talker::Vtg(fix));
    // RMC field 7 is knots and field 8 the true course. VTG repeats them character for character
    // in fields 5 and 1, and gives km/h (knots × 1.852) in field 7.
    EXPECT_NEAR(std::stod(rmc[7]), fix.SpeedKnots, 0.05);
    EXPECT_EQ(vtg[5], rmc[7]);
    EXPECT_NEAR(std::stod(vtg[7]), fix.SpeedKnots * 1.852, 0.05);
    const double course = std::stod(rmc[8]);
    EXPECT_TRUE(course >= 0 && course < 360) << rmc[8];
    // remainder wraps the difference into -180 to 180, so a course of 359.97 written as 0.0 is
    // 0.03 off and passes; the line before refuses 360.0.
    EXPECT_NEAR(std::remainder(course - fix.CourseDegrees, 360), 0, 0.05);
    EXPECT_EQ(vtg[1], rmc[8]);
    // The compass course: true course less the east variation.
    const double magnetic = std::stod(vtg[3]);
    EXPECT_TRUE(magnetic >= 0 && magnetic < 360) << vtg[3];
    // E.g. NorthWest: 301.0 − (−10.8) = 311.8; SouthEast: 182.5 − 12.6 = 169.9.
    EXPECT_NEAR(std::remainder(magnetic - (fix.CourseDegrees - fix.MagneticVariation), 360), 0, 0.05);
    // A variation of 0.0 counts as east.
    EXPECT_EQ(rmc[11], fix.MagneticVariation < 0 ? "W" : "E");
}

INSTANTIATE_TEST_SUITE_P(Fixes, TalkerPositions, testing::ValuesIn(fixes), [](const auto& info) { return info.param.Name; });

TEST(TalkerPositions, CarryWholeMinutesIntoDegrees)
{
    // fixes[4] is MinutesCarry. 54.99999999° is 54° 59.9999994′, which rounds to 60.0000 minutes
    // at four decimals, so it must become 55° 00.0000′; the longitude likewise becomes 180°.
    const Fix fix = fixes[4].Value;
    const auto gga = nmea_check::Fields(talker::Gga(fix));
    EXPECT_EQ(gga[2], "5500.0000");
    EXPECT_EQ(gga[4], "18000.0000");
}

struct GsvCase {
    int Satellites;
    std::size_t Sentences;
};

class TalkerGsv : public testing::TestWithParam<GsvCase> {};

TEST_P(TalkerGsv, TakesFourSatellitesASentence)
{
    const auto satellites = Satellites(GetParam().Satellites);
    const auto sentences = talker::Gsv(satellites);
    ASSERT_EQ(sentences.size(), GetParam().Sentences);
    std::size_t next = 0;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const auto fields = nmea_check::Fields(sentences[i]);
        // Fields 1 to 3 are the sentence count, this sentence's number from 1 and the satellites
        // in view; four fields per satellite follow.
        EXPECT_EQ(std::stoul(fields[1]), sentences.size());
        EXPECT_EQ(std::stoul(fields[2]), i + 1);
        EXPECT_EQ(std::stoul(fields[3]), satellites.size());
        ASSERT_EQ((fields.size() - 4) % 4, 0u) << sentences[i];
        const std::size_t here = (fields.size() - 4) / 4;
        // Every sentence holds four satellites until the last, which takes the rest; next carries
        // the position across sentences.
        EXPECT_EQ(here, std::min<std::size_t>(4, satellites.size() - next));
        for (std::size_t s = 0; s < here; ++s, ++next) {
            const SatelliteView& view = satellites[next];
            EXPECT_EQ(std::stoi(fields[4 + s * 4]), view.Prn);
            EXPECT_EQ(std::stoi(fields[5 + s * 4]), view.ElevationDegrees);
            EXPECT_EQ(std::stoi(fields[6 + s * 4]), view.AzimuthDegrees);
            // A zero SnrDbHz is written as an empty field.
            EXPECT_EQ(fields[7 + s * 4], view.SnrDbHz ? std::to_string(view.SnrDbHz) : "");
        }
    }
    EXPECT_EQ(next, satellites.size());
}

// The sentence count is the satellites divided by four, rounded up (36 gives 9), and 0 satellites
// still take one sentence.
INSTANTIATE_TEST_SUITE_P(SatelliteCounts, TalkerGsv,
                         testing::Values(GsvCase{0, 1}, GsvCase{1, 1}, GsvCase{4, 1}, GsvCase{5, 2}, GsvCase{8, 2},
                                         GsvCase{9, 3}, GsvCase{12, 3}, GsvCase{16, 4}, GsvCase{36, 9}));

TEST(TalkerGsa, ListsTheSatellitesUsedAsGgaCountsThem)
{
    for (int count : {0, 3, 12, 16}) {
        Fix fix = fixes[0].Value;
        fix.Satellites = Satellites(count);
        const auto gsa = nmea_check::Fields(talker::Gsa(fix));
        const auto gga = nmea_check::Fields(talker::Gga(fix));
        int listed = 0;
        // Fields 3 to 14 are GSA's twelve satellite slots; an empty slot holds no satellite.
        for (int slot = 3; slot < 15; ++slot)
            listed += gsa[slot].empty() ? 0 : 1;
        EXPECT_EQ(std::stoi(gga[7]), listed) << count << " satellites";
        // E.g. 16 satellites leave out i = 2, 5, 8, 11 and 14, so 11 are used, and GGA must say 11
        // with 11 slots filled.
        EXPECT_EQ(std::stoi(gga[7]), std::min<int>(12, std::count_if(fix.Satellites.begin(), fix.Satellites.end(),
                                                                      [](const auto& s) { return s.UsedInFix; })));
    }
}

struct TimeCase {
    talker::UtcTime Time;
    const char* TimeOfDay;
    const char* RmcDate;
    const char* ZdaDate;
};

class TalkerTimes : public testing::TestWithParam<TimeCase> {};

TEST_P(TalkerTimes, AreWrittenInUtcFields)
{
    Fix fix = fixes[0].Value;
    fix.Time = GetParam().Time;
    const auto gga = nmea_check::Fields(talker::Gga(fix));
    const auto rmc = nmea_check::Fields(talker::Rmc(fix));
    const auto zda = nmea_check::Fields(talker::Zda(fix));
    EXPECT_EQ(gga[1], GetParam().TimeOfDay);
    EXPECT_EQ(rmc[1], GetParam().TimeOfDay);
    EXPECT_EQ(zda[1], GetParam().TimeOfDay);
    EXPECT_EQ(rmc[9], GetParam().RmcDate);
    // ZDA gives day, month and four-digit year in fields 2 to 4 and a zero zone in fields 5 and 6;
    // RMC's date in field 9 is ddmmyy.
    EXPECT_EQ(zda[2] + "," + zda[3] + "," + zda[4], GetParam().ZdaDate);
    EXPECT_EQ(zda[5] + "," + zda[6], "00,00");
}

INSTANTIATE_TEST_SUITE_P(
    Dates, TalkerTimes,
    testing::Values(TimeCase{sys_days{year{2024} / 6 / 1} + hours{12}, "120000.00", "010624", "01,06,2024"},
                    TimeCase{sys_days{year{2023} / 12 / 31} + hours{23} + minutes{59} + milliseconds{59990},
                             "235959.99", "311223", "31,12,2023"},
                    TimeCase{sys_days{year{2000} / 2 / 29} + milliseconds{500}, "000000.50", "290200", "29,02,2000"},
                    TimeCase{sys_days{year{2031} / 1 / 9} + hours{7} + minutes{5} + milliseconds{3070}, "070503.07",
                             "090131", "09,01,2031"}));

} // namespace

// Real sentences from the recordings, and the fix the decoder makes of each.
#include "ReadSentences.h"

#include "nmea/Checksum.h"
#include "nmea/FixDecoder.h"
#include "nmea/Reader.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

using namespace nmea;
using namespace nmea_testing;
using namespace std::chrono;
using testing_support::CaseName;

namespace {

// Hands every sentence of Stream to Decoder.
void Decode(FixDecoder& Decoder, const std::string& Stream)
{
    // Every sentence the reader yields goes to Take, faulty ones included, so rejecting doubtful
    // text is up to the decoder, as the last test requires.
    Reader reader([&](const Sentence& Item) { Decoder.Take(Item); });
    reader.Feed(Bytes(Stream), Stream.size());
    // Finish hands over a sentence left open at the end of the stream.
    reader.Finish();
}

// Compares one optional field. Presence must match first, and the ASSERT returns early, so an
// empty optional is never dereferenced.
template <typename Value>
void ExpectSame(const char* Name, const std::optional<Value>& Actual, const std::optional<Value>& Expected,
                double Tolerance = 1e-9)
{
    SCOPED_TRACE(Name);
    ASSERT_EQ(Actual.has_value(), Expected.has_value());
    // Floating values are compared within Tolerance, because minutes divided by sixty rarely come
    // out exact. All other types must be equal.
    if constexpr (std::is_floating_point_v<Value>) {
        if (Actual) {
            EXPECT_NEAR(*Actual, *Expected, Tolerance);
        }
    } else {
        EXPECT_EQ(Actual, Expected);
    }
}

// Every Fix field is checked by name, so a field the sentence should have left empty fails as
// plainly as a wrong value.
void ExpectFix(const Fix& Actual, const Fix& Expected)
{
    ExpectSame("Date", Actual.Date, Expected.Date);
    ExpectSame("TimeOfDay", Actual.TimeOfDay, Expected.TimeOfDay);
    // Position is compared to 1e-7 degrees, since the expected values are rounded to ten decimals.
    ExpectSame("Latitude", Actual.Latitude, Expected.Latitude, 1e-7);
    ExpectSame("Longitude", Actual.Longitude, Expected.Longitude, 1e-7);
    ExpectSame("Quality", Actual.Quality, Expected.Quality);
    ExpectSame("FixType", Actual.FixType, Expected.FixType);
    ExpectSame("Status", Actual.Status, Expected.Status);
    ExpectSame("Mode", Actual.Mode, Expected.Mode);
    ExpectSame("SatellitesUsed", Actual.SatellitesUsed, Expected.SatellitesUsed);
    ExpectSame("SatellitesInView", Actual.SatellitesInView, Expected.SatellitesInView);
    ExpectSame("Pdop", Actual.Pdop, Expected.Pdop);
    ExpectSame("Hdop", Actual.Hdop, Expected.Hdop);
    ExpectSame("Vdop", Actual.Vdop, Expected.Vdop);
    ExpectSame("AltitudeMetres", Actual.AltitudeMetres, Expected.AltitudeMetres);
    ExpectSame("SpeedKnots", Actual.SpeedKnots, Expected.SpeedKnots);
    ExpectSame("CourseDegrees", Actual.CourseDegrees, Expected.CourseDegrees);
}

// Builds a time of day as a duration since midnight, for example At(19, 40, 50, 500) is 70,850,500
// ms.
constexpr milliseconds At(int Hours, int Minutes, int Seconds, int Milliseconds = 0)
{
    return hours(Hours) + minutes(Minutes) + std::chrono::seconds(Seconds) + milliseconds(Milliseconds);
}

// Sentence has no CR LF, and the test appends it. Expected lists only the fields this sentence
// should set, and every other field must stay empty.
struct DecodeCase : testing_support::NamedCase {
    std::string Sentence;
    Fix Expected;
};

class FixDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(FixDecoding, GivesTheValuesTheSentenceCarries)
{
    FixDecoder decoder;
    // A fresh decoder is used for each case, so earlier sentences cannot leak values into this
    // one.
    Decode(decoder, GetParam().Sentence + "\r\n");
    ExpectFix(decoder.State(), GetParam().Expected);
}

// Positions are degrees and minutes. For example, 5957.0062 N is 59 + 57.0062 / 60 =
// 59.9501033333, and S or W makes the value negative, so 2712.6404 S gives -27.2106733333. The RMC
// date 080407 is day, month, two-digit year, which gives 8 April 2007. The GSA zeros are real
// zeros, while empty fields such as the RMC course stay unset.
INSTANTIATE_TEST_SUITE_P(
    Recordings, FixDecoding,
    testing::Values(
        DecodeCase{{"GgaNorthEast"},
                   "$GNGGA,120213.000,5957.0062,N,01100.6429,E,2,00,1.3,168.9,M,39.5,M,,*4A",
                   {.TimeOfDay = At(12, 2, 13),
                    .Latitude = 59.9501033333,
                    .Longitude = 11.0107150000,
                    .Quality = 2,
                    .SatellitesUsed = 0,
                    .Hdop = 1.3,
                    .AltitudeMetres = 168.9}},
        DecodeCase{{"GgaWestSevenDecimals"},
                   "$GPGGA,194050.50,4221.8237941,N,07101.9410746,W,1,00,3.3,10.526,M,-33.320,M,,*67",
                   {.TimeOfDay = At(19, 40, 50, 500),
                    .Latitude = 42.3637299017,
                    .Longitude = -71.0323512433,
                    .Quality = 1,
                    .SatellitesUsed = 0,
                    .Hdop = 3.3,
                    .AltitudeMetres = 10.526}},
        DecodeCase{{"GgaWithoutAFix"}, "$GPGGA,,,,,,0,,,,M,,M,,*66", {.Quality = 0}},
        DecodeCase{{"RmcSouthEast"},
                   "$GPRMC,095255.810,V,2712.6404,S,15303.1201,E,0.00,0.00,080407,,,A*6E",
                   {.Date = 2007y / April / 8,
                    .TimeOfDay = At(9, 52, 55, 810),
                    .Latitude = -27.2106733333,
                    .Longitude = 153.0520016667,
                    .Status = 'V',
                    .Mode = 'A',
                    .SpeedKnots = 0,
                    .CourseDegrees = 0}},
        DecodeCase{{"RmcWithoutCourse"},
                   "$GNRMC,003956.00,A,4552.65403,S,17030.00668,E,0.025,,120419,,,A,V*07",
                   {.Date = 2019y / April / 12,
                    .TimeOfDay = At(0, 39, 56),
                    .Latitude = -45.8775671667,
                    .Longitude = 170.5001113333,
                    .Status = 'A',
                    .Mode = 'A',
                    .SpeedKnots = 0.025}},
        DecodeCase{{"Gsa"},
                   "$GNGSA,A,3,68,69,70,78,84,85,,,,,,,1.5,1.3,1.0,2*3D",
                   {.FixType = 3, .Pdop = 1.5, .Hdop = 1.3, .Vdop = 1.0}},
        DecodeCase{{"GsaWithoutAFix"},
                   "$GPGSA,A,1,,,,,,,,,,,,,0.0,0.0,0.0*30",
                   {.FixType = 1, .Pdop = 0, .Hdop = 0, .Vdop = 0}},
        DecodeCase{{"Gsv"}, "$GPGSV,3,3,12,24,58,220,,26,17,053,,29,20,063,,30,60,311,44*7F", {.SatellitesInView = 12}},
        DecodeCase{{"Vtg"}, "$GPVTG,107.68,T,122.32,M,0.00,N,0.00,K,A*2B", {.Mode = 'A', .SpeedKnots = 0, .CourseDegrees = 107.68}},
        DecodeCase{{"VtgEmpty"}, "$GPVTG,,T,,M,,N,,K,N*2C", {.Mode = 'N'}},
        DecodeCase{{"Zda"}, "$GPZDA,193913.00,07,09,2018,00,00*63", {.Date = 2018y / September / 7, .TimeOfDay = At(19, 39, 13)}},
        DecodeCase{{"OtherSentencesChangeNothing"}, "$GPHDT,,T*1B", {}}),
    CaseName());

// Sentences whose checksum is right but whose fields hold what no receiver means:
// each such field is "no value", never a number read from part of it.
struct MalformedCase : testing_support::NamedCase {
    // Each body is framed with its own correct checksum and CR LF, so only the field contents are
    // at fault.
    std::vector<std::string> Bodies;   // between '$' and '*'
    Fix Expected;
};

class FixDecodingMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(FixDecodingMalformed, GivesNoValueForTheField)
{
    std::string stream;
    for (const std::string& body : GetParam().Bodies) {
        const auto digits = HexDigits(Checksum(body));
        stream += "$" + body + "*" + std::string(digits.begin(), digits.end()) + "\r\n";
    }
    FixDecoder decoder;
    Decode(decoder, stream);
    ExpectFix(decoder.State(), GetParam().Expected);
}

// Each case breaks one field and checks the rest. With the latitude minutes broken, longitude
// 01131.000 E still gives 11 + 31 / 60 = 11.5166666667, and the sound latitude 4807.038 gives
// 48.1173. Two counts of 2147483647 would overflow an int sum and give nothing. A count of 1000 is
// dropped while the good 12 is kept.
INSTANTIATE_TEST_SUITE_P(
    Fields, FixDecodingMalformed,
    testing::Values(
        MalformedCase{{"LatitudeMinutesWithAnExponent"}, {"GPGGA,,4807.0e-5,N,01131.000,E,,,,,M,,M,,"}, {.Longitude = 11.5166666667}},
        MalformedCase{{"LongitudeMinutesWithAnExponent"}, {"GPGGA,,4807.038,N,01131.0E-1,E,,,,,M,,M,,"}, {.Latitude = 48.1173}},
        MalformedCase{{"AltitudeWithTwoSigns"}, {"GPGGA,,,,,,,,,+-5,M,,M,,"}, {}},
        MalformedCase{{"RmcDateWithASign"}, {"GPRMC,,,,,,,,,0101-1,,,"}, {}},
        MalformedCase{{"ZdaYearPastFourDigits"}, {"GPZDA,,04,07,67560,00,00"}, {}},
        MalformedCase{{"ZdaYearBelowZero"}, {"GPZDA,,04,07,-5,00,00"}, {}},
        MalformedCase{{"GsvCountsThatWouldOverflowTheSum"}, {"GPGSV,1,1,2147483647", "GLGSV,1,1,2147483647"}, {}},
        MalformedCase{{"GsvCountBeyondAnySkyBesideAGoodOne"}, {"GPGSV,1,1,12", "GLGSV,1,1,1000"}, {.SatellitesInView = 12}}),
    CaseName());

// Later sentences overwrite the fields they carry, even with empty values. The final GGA clears
// the time, position, HDOP and altitude and sets Quality 0. The ZDA date and the GSA fix type,
// PDOP and VDOP stay.
TEST(FixDecodingOverTime, EachValueComesFromTheLatestSentenceThatCarriesItEmptyOnesIncluded)
{
    FixDecoder decoder;
    Decode(decoder, "$GNGGA,120213.000,5957.0062,N,01100.6429,E,2,00,1.3,168.9,M,39.5,M,,*4A\r\n"
                    "$GNGSA,A,3,68,69,70,78,84,85,,,,,,,1.5,1.3,1.0,2*3D\r\n"
                    "$GPZDA,120213.000,31,07,2022,+00,00*79\r\n"
                    "$GPGGA,,,,,,0,,,,M,,M,,*66\r\n");
    ExpectFix(decoder.State(), {.Date = 2022y / July / 31, .Quality = 0, .FixType = 3, .Pdop = 1.5, .Vdop = 1.0});
    // Reset leaves every field empty.
    decoder.Reset();
    ExpectFix(decoder.State(), {});
}

// The last field before the checksum of each GSV sentence here is a signal number (1, 6 or 7). For
// each talker, the largest count over its signals is kept, and the talkers' counts are summed: 12
// + 10 + 7 = 29.
TEST(FixDecodingOverTime, SatellitesInViewAddUpOverTalkersTakingTheMostOfEachTalkersSignals)
{
    FixDecoder decoder;
    Decode(decoder, "$GPGSV,3,1,12,05,06,110,19,10,24,284,34,13,37,124,29,15,63,083,11,1*60\r\n"
                    "$GPGSV,3,1,12,05,06,110,,10,24,284,,13,37,124,,15,63,083,,6*63\r\n"
                    "$GLGSV,3,1,10,65,53,144,,66,58,305,32,67,06,313,,72,09,137,,1*7A\r\n"
                    "$GAGSV,2,1,07,36,76,149,45,09,47,142,50,04,40,062,35,11,26,120,44,7*73\r\n");
    EXPECT_EQ(decoder.State().SatellitesInView, 12 + 10 + 7);
    // Fewer GPS satellites on the first signal now, still twelve on the other.
    Decode(decoder, "$GPGSV,1,1,02,05,06,110,19,10,24,284,34,1*63\r\n");
    EXPECT_EQ(decoder.State().SatellitesInView, 12 + 10 + 7);
    // Once signal 6 also reports 2, the GPS maximum falls to 2, and the total becomes 19.
    Decode(decoder, "$GPGSV,1,1,02,05,06,110,,10,24,284,,6*6B\r\n");
    EXPECT_EQ(decoder.State().SatellitesInView, 2 + 10 + 7);
}

TEST(FixDecodingOverTime, SentencesWhoseTextIsInDoubtChangeNothing)
{
    const std::string gga = "$GNGGA,120213.000,5957.0062,N,01100.6429,E,2,00,1.3,168.9,M,39.5,M,,*";
    // There are four doubtful sentences: a wrong checksum, a missing checksum, a right checksum
    // followed straight by the next '$', and a control character in a field. None of them may set
    // anything.
    for (const std::string& doubtful :
         {gga + "00\r\n", gga.substr(0, gga.size() - 1) + "\r\n", gga + "4A$GPHDT,,T*1B\r\n",
          std::string("$GNGGA,120213.000,5957.0062,N,01100.6429,E,2,00,1.3,168.9,M,39.5,M,\x01,*4B\r\n")}) {
        SCOPED_TRACE(doubtful);
        FixDecoder decoder;
        Decode(decoder, doubtful);
        ExpectFix(decoder.State(), {});
    }
    // A line end or a length out of the rule leaves the values sound.
    FixDecoder decoder;
    Decode(decoder, gga + "4A\n");
    EXPECT_EQ(decoder.State().Quality, 2);
}

} // namespace

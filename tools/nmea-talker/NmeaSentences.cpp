/*
 * Builds NMEA 0183 sentences from a Fix and keeps no state between calls. Helpers format time,
 * angles and directions into fields, and each sentence function joins its fields into a body.
 * NmeaSentence then adds '$', the XOR checksum and CR LF, and EpochSentences concatenates the six
 * kinds of sentence for one fix.
 */
#include "NmeaSentences.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace talker {
namespace {

// At four satellites a sentence, 36 fill nine sentences.
constexpr std::size_t maxGsvSatellites = 36;   // the sentence count is one digit

std::string Printf(const char* Format, ...) __attribute__((format(printf, 1, 2)));

std::string Printf(const char* Format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, Format);
    const int length = std::vsnprintf(buffer, sizeof buffer, Format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, so the clamp keeps the string to the 127 characters
    // actually written, and an error (a negative result) gives an empty string.
    return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
}

struct CivilTime {
    int Year, Month, Day, Hour, Minute, Second, Centisecond;
};

CivilTime Civil(UtcTime Time)
{
    using namespace std::chrono;
    const auto day = floor<days>(Time);
    const year_month_day date(day);
    // E.g. 13:45:07.890 is 49,507,890 ms: 13 h, 825 % 60 = 45 min, 7 s and 89 centiseconds,
    // truncated rather than rounded.
    const auto sinceMidnight = Time - day;
    const auto ms = static_cast<int>(sinceMidnight.count());
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60,
            ms / 10 % 100};
}

std::string TimeOfDay(UtcTime Time)
{
    const CivilTime t = Civil(Time);
    return Printf("%02d%02d%02d.%02d", t.Hour, t.Minute, t.Second, t.Centisecond);
}

// ddmm.mmmm (latitude) or dddmm.mmmm (longitude), rounded in whole 1/10000 minutes
// so that 59.99999 minutes carries into the degrees.
std::string Angle(double Degrees, int DegreeDigits)
{
    // Formats the absolute value, and Position adds the hemisphere. E.g. 12.5 degrees is 7,500,000
    // units, giving "1230.0000".
    const auto units = std::llround(std::fabs(Degrees) * 60 * 10000);
    const long long whole = units / 600000;
    const long long minutes = units % 600000 / 10000;
    const long long fraction = units % 10000;
    return Printf("%0*lld%02lld.%04lld", DegreeDigits, whole, minutes, fraction);
}

std::string Position(const Fix& Value)
{
    return Angle(Value.Latitude, 2) + (Value.Latitude < 0 ? ",S," : ",N,") + Angle(Value.Longitude, 3) +
           (Value.Longitude < 0 ? ",W" : ",E");
}

// A direction in [0, 360) to one decimal, after rounding (359.96 is 0.0).
std::string Direction(double Degrees)
{
    // % keeps the sign, so -0.5 gives -5, which is lifted to 3595 ("359.5"); the width of 5 pads
    // 5.3 to "005.3".
    const long long tenths = std::llround(Degrees * 10) % 3600;
    return Printf("%05.1f", static_cast<double>(tenths < 0 ? tenths + 3600 : tenths) / 10);
}

int SatellitesUsed(const Fix& Value)
{
    // Capped at 12, the number of slots GSA has, so that GGA's count agrees with GSA.
    return static_cast<int>(std::min<std::ptrdiff_t>(
        12, std::count_if(Value.Satellites.begin(), Value.Satellites.end(),
                          [](const SatelliteView& s) { return s.UsedInFix; })));
}

} // namespace

std::string NmeaChecksum(std::string_view Body)
{
    // XOR of every byte: "AB" is 0x41 ^ 0x42, giving "03".
    unsigned char sum = 0;
    for (char c : Body)
        sum ^= static_cast<unsigned char>(c);
    return Printf("%02X", sum);
}

std::string NmeaSentence(std::string_view Body)
{
    std::string sentence;
    // '$', '*', two checksum digits, CR and LF make the six extra characters.
    sentence.reserve(Body.size() + 6);
    sentence += '$';
    sentence += Body;
    sentence += '*';
    sentence += NmeaChecksum(Body);
    sentence += "\r\n";
    return sentence;
}

std::string Gga(const Fix& Value)
{
    // The trailing empty fields leave out the differential age and station.
    return NmeaSentence("GPGGA," + TimeOfDay(Value.Time) + ',' + Position(Value) +
                        Printf(",1,%02d,%.1f,%.1f,M,%.1f,M,,", SatellitesUsed(Value), Value.Hdop,
                               Value.AltitudeMetres, Value.GeoidSeparationMetres));
}

std::string Gsa(const Fix& Value)
{
    // The first twelve used satellites fill the PRN slots in list order; with three used, nine
    // empty fields are appended.
    std::string body = "GPGSA,A,3";
    int slots = 12;
    for (const SatelliteView& s : Value.Satellites) {
        if (s.UsedInFix && slots > 0) {
            body += Printf(",%02d", s.Prn);
            --slots;
        }
    }
    body.append(static_cast<std::size_t>(slots), ',');
    body += Printf(",%.1f,%.1f,%.1f", Value.Pdop, Value.Hdop, Value.Vdop);
    return NmeaSentence(body);
}

std::vector<std::string> Gsv(const std::vector<SatelliteView>& Satellites)
{
    const std::size_t inView = std::min(Satellites.size(), maxGsvSatellites);
    // Rounds up: 9 satellites need 3 sentences, and none still gives one sentence counting 00.
    const std::size_t count = std::max<std::size_t>(1, (inView + 3) / 4);
    std::vector<std::string> sentences;
    for (std::size_t index = 0; index < count; ++index) {
        std::string body = Printf("GPGSV,%zu,%zu,%02zu", count, index + 1, inView);
        for (std::size_t i = index * 4; i < std::min(inView, index * 4 + 4); ++i) {
            const SatelliteView& s = Satellites[i];
            body += Printf(",%02d,%02d,%03d,", s.Prn, s.ElevationDegrees, s.AzimuthDegrees);
            if (s.SnrDbHz > 0)
                body += Printf("%02d", s.SnrDbHz);
        }
        sentences.push_back(NmeaSentence(body));
    }
    return sentences;
}

std::string Rmc(const Fix& Value)
{
    const CivilTime t = Civil(Value.Time);
    // The date goes as ddmmyy, and the variation as a magnitude with E or W.
    return NmeaSentence("GPRMC," + TimeOfDay(Value.Time) + ",A," + Position(Value) +
                        Printf(",%.1f,", Value.SpeedKnots) + Direction(Value.CourseDegrees) +
                        Printf(",%02d%02d%02d,%05.1f,%c,A", t.Day, t.Month, t.Year % 100,
                               std::fabs(Value.MagneticVariation), Value.MagneticVariation < 0 ? 'W' : 'E'));
}

// E.g. course 10 with variation -5 (west) gives 015.0 magnetic; knots times 1.852 gives km/h.
std::string Vtg(const Fix& Value)
{
    // A compass reads true course less the (east positive) variation.
    return NmeaSentence("GPVTG," + Direction(Value.CourseDegrees) + ",T," +
                        Direction(Value.CourseDegrees - Value.MagneticVariation) + ",M," +
                        Printf("%.1f,N,%.1f,K,A", Value.SpeedKnots, Value.SpeedKnots * 1.852));
}

std::string Zda(const Fix& Value)
{
    const CivilTime t = Civil(Value.Time);
    // The 00 fields are the local zone hours and minutes.
    return NmeaSentence("GPZDA," + TimeOfDay(Value.Time) + Printf(",%02d,%02d,%04d,00,00", t.Day, t.Month, t.Year));
}

std::string EpochSentences(const Fix& Value)
{
    // Each piece already ends in CR LF, so plain concatenation keeps the sentences apart.
    std::string epoch = Gga(Value) + Gsa(Value);
    for (const std::string& gsv : Gsv(Value.Satellites))
        epoch += gsv;
    epoch += Rmc(Value) + Vtg(Value) + Zda(Value);
    return epoch;
}

} // namespace talker

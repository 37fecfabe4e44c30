/*
 * Turns an nmea::Fix into labelled lines of text for the monitor, each from an optional value that
 * a small helper formats, or the dash None when the value is absent. Or chooses between the
 * formatter and None, and Named and Letter look codes up in the three tables and put the name
 * before the code. DescribeFix always lists the same fifteen lines in the same order, whatever the
 * fix holds, so callers can match lines by position.
 */
#include "FixText.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace views {
namespace {

// The en dash shown for an absent value.
const QString None = QStringLiteral("\u2013");

// An empty Given gives None without calling Text.
template <typename Value, typename Format>
QString Or(const std::optional<Value>& Given, Format Text)
{
    return Given ? Text(*Given) : None;
}

QString Decimal(double Value, int Decimals)
{
    return QString::number(Value, 'f', Decimals);
}

QString Date(const std::chrono::year_month_day& Day)
{
    // Year in four digits, then month and day in two, zero-padded and joined by hyphens.
    return QString::asprintf("%04d-%02u-%02u", static_cast<int>(Day.year()), static_cast<unsigned>(Day.month()),
                             static_cast<unsigned>(Day.day()));
}

QString Time(std::chrono::milliseconds SinceMidnight)
{
    // Example: 45296789 ms gives "12:34:56.789". Hours are not wrapped at 24.
    const std::int64_t ms = SinceMidnight.count();
    return QString::asprintf("%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                             static_cast<long long>(ms % 1000));
}

QString Degrees(double Value, char Positive, char Negative)
{
    // The sign becomes the hemisphere letter, so -13.4 with 'E' and 'W' gives "13.400000° W".
    return Decimal(std::abs(Value), 6) + QStringLiteral("\u00B0 ") + QChar(Value < 0 ? Negative : Positive);
}

struct Name {
    int Code;
    const char* Text;
};

// "GNSS (1)"; the code alone when it has no name.
template <std::size_t N>
QString Named(int Code, const std::array<Name, N>& Names, const QString& Shown)
{
    // A linear search where the first entry with the code wins. An unknown code, such as quality
    // 9, gives just "9".
    for (const Name& name : Names) {
        if (name.Code == Code)
            return QString::fromLatin1(name.Text) + QStringLiteral(" (") + Shown + QLatin1Char(')');
    }
    return Shown;
}

constexpr std::array<Name, 9> Qualities{{{0, "no fix"}, {1, "GNSS"}, {2, "differential"}, {3, "PPS"},
                                        {4, "RTK fixed"}, {5, "RTK float"}, {6, "dead reckoning"},
                                        {7, "manual input"}, {8, "simulator"}}};
constexpr std::array<Name, 9> Modes{{{'A', "autonomous"}, {'D', "differential"}, {'E', "estimated"},
                                    {'F', "RTK float"}, {'M', "manual input"}, {'N', "not valid"},
                                    {'P', "precise"}, {'R', "RTK fixed"}, {'S', "simulator"}}};
constexpr std::array<Name, 2> Statuses{{{'A', "valid"}, {'V', "warning"}}};

// Shows the code as its own character, so mode 'A' gives "autonomous (A)".
QString Letter(char Code, const auto& Names)
{
    return Named(Code, Names, QString(QLatin1Char(Code)));
}

// GSA's 2D or 3D, then the mode letter of RMC or VTG: "3D, autonomous (A)".
QString FixMode(const nmea::Fix& Fix)
{
    QStringList parts;
    // A FixType of 1 reads "no fix". Any other number n reads "nD", so 3 gives "3D".
    if (Fix.FixType)
        parts << (*Fix.FixType == 1 ? QStringLiteral("no fix") : QString::number(*Fix.FixType) + QLatin1Char('D'));
    if (Fix.Mode)
        parts << Letter(*Fix.Mode, Modes);
    // When neither value is present the result is None, not an empty string.
    return parts.isEmpty() ? None : parts.join(QStringLiteral(", "));
}

} // namespace

std::vector<FixLine> DescribeFix(const nmea::Fix& Fix)
{
    // count and dop are shared by the lines that format their values the same way.
    const auto count = [](int Value) { return QString::number(Value); };
    const auto dop = [](double Value) { return Decimal(Value, 2); };
    return {
        {QStringLiteral("UTC date"), Or(Fix.Date, Date)},
        {QStringLiteral("UTC time"), Or(Fix.TimeOfDay, Time)},
        {QStringLiteral("Latitude"), Or(Fix.Latitude, [](double v) { return Degrees(v, 'N', 'S'); })},
        {QStringLiteral("Longitude"), Or(Fix.Longitude, [](double v) { return Degrees(v, 'E', 'W'); })},
        {QStringLiteral("Fix quality"), Or(Fix.Quality, [](int q) { return Named(q, Qualities, QString::number(q)); })},
        {QStringLiteral("Fix mode"), FixMode(Fix)},
        {QStringLiteral("Status"), Or(Fix.Status, [](char s) { return Letter(s, Statuses); })},
        {QStringLiteral("Satellites used"), Or(Fix.SatellitesUsed, count)},
        {QStringLiteral("Satellites in view"), Or(Fix.SatellitesInView, count)},
        {QStringLiteral("HDOP"), Or(Fix.Hdop, dop)},
        {QStringLiteral("PDOP"), Or(Fix.Pdop, dop)},
        {QStringLiteral("VDOP"), Or(Fix.Vdop, dop)},
        {QStringLiteral("Altitude"), Or(Fix.AltitudeMetres, [](double m) { return Decimal(m, 1) + QStringLiteral(" m"); })},
        {QStringLiteral("Speed"), Or(Fix.SpeedKnots, [](double kn) {
             // One knot is 1.852 km/h, so 10 kn shows "10.00 kn (18.52 km/h)".
             return Decimal(kn, 2) + QStringLiteral(" kn (") + Decimal(kn * 1.852, 2) + QStringLiteral(" km/h)");
         })},
        {QStringLiteral("Course"), Or(Fix.CourseDegrees, [](double d) { return Decimal(d, 1) + QStringLiteral("\u00B0"); })},
    };
}

} // namespace views

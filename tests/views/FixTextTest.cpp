// The fix as the monitor window words it.
#include "views/FixText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace views;
using namespace std::chrono;

namespace {

// Returns the value of the first line with Label. A missing label records a failure without
// stopping the test and yields an empty string, so the caller's comparison fails as well.
QString ValueOf(const std::vector<FixLine>& Lines, const QString& Label)
{
    for (const FixLine& line : Lines) {
        if (line.Label == Label)
            return line.Value;
    }
    ADD_FAILURE() << "no line " << Label.toStdString();
    return {};
}

TEST(FixText, NamesEveryValueInOrderAndShowsADashForThoseNotGiven)
{
    // A default Fix has nothing set, so every one of the fifteen lines must show the en dash, and
    // their labels are checked in order.
    const std::vector<FixLine> lines = DescribeFix(nmea::Fix{});
    QStringList labels;
    for (const FixLine& line : lines) {
        labels << line.Label;
        EXPECT_EQ(line.Value, QStringLiteral("\u2013")) << line.Label.toStdString();
    }
    EXPECT_EQ(labels, (QStringList{"UTC date", "UTC time", "Latitude", "Longitude", "Fix quality", "Fix mode", "Status",
                                   "Satellites used", "Satellites in view", "HDOP", "PDOP", "VDOP", "Altitude", "Speed",
                                   "Course"}));
}

// Label picks the line to read, Set fills only the fields that line needs on a fresh Fix, and
// Shown is the exact text expected.
struct ValueCase {
    const char* Label;
    std::function<void(nmea::Fix&)> Set;
    QString Shown;
};

TEST(FixText, ShowsEachValueWithItsUnitOrName)
{
    // The cases pin rounding and signs. 52.5200083 becomes six decimals, 52.520008. Negative
    // latitudes and longitudes lose the sign and gain S or W. Altitude -12.34 rounds to one
    // decimal, and 10 knots also shows 18.52 km/h (10 × 1.852). An unnamed quality such as 9 shows
    // only its number. Fix type 1 shows "no fix", and an unknown mode letter appears bare.
    const std::vector<ValueCase> cases = {
        {"UTC date", [](nmea::Fix& f) { f.Date = year{2024} / 6 / 1; }, "2024-06-01"},
        {"UTC time", [](nmea::Fix& f) { f.TimeOfDay = hours{9} + minutes{3} + milliseconds{4500}; }, "09:03:04.500"},
        {"UTC time", [](nmea::Fix& f) { f.TimeOfDay = milliseconds{0}; }, "00:00:00.000"},
        {"Latitude", [](nmea::Fix& f) { f.Latitude = 52.5200083; }, "52.520008\u00B0 N"},
        {"Latitude", [](nmea::Fix& f) { f.Latitude = -33.8688; }, "33.868800\u00B0 S"},
        {"Longitude", [](nmea::Fix& f) { f.Longitude = -0.1276; }, "0.127600\u00B0 W"},
        {"Longitude", [](nmea::Fix& f) { f.Longitude = 151.2093; }, "151.209300\u00B0 E"},
        {"Fix quality", [](nmea::Fix& f) { f.Quality = 0; }, "no fix (0)"},
        {"Fix quality", [](nmea::Fix& f) { f.Quality = 4; }, "RTK fixed (4)"},
        {"Fix quality", [](nmea::Fix& f) { f.Quality = 9; }, "9"},
        {"Fix mode", [](nmea::Fix& f) { f.FixType = 3; f.Mode = 'A'; }, "3D, autonomous (A)"},
        {"Fix mode", [](nmea::Fix& f) { f.FixType = 1; }, "no fix"},
        {"Fix mode", [](nmea::Fix& f) { f.Mode = 'D'; }, "differential (D)"},
        {"Fix mode", [](nmea::Fix& f) { f.FixType = 2; f.Mode = 'X'; }, "2D, X"},
        {"Status", [](nmea::Fix& f) { f.Status = 'V'; }, "warning (V)"},
        {"Satellites used", [](nmea::Fix& f) { f.SatellitesUsed = 12; }, "12"},
        {"Satellites in view", [](nmea::Fix& f) { f.SatellitesInView = 31; }, "31"},
        {"HDOP", [](nmea::Fix& f) { f.Hdop = 0.9; }, "0.90"},
        {"PDOP", [](nmea::Fix& f) { f.Pdop = 1.5; }, "1.50"},
        {"VDOP", [](nmea::Fix& f) { f.Vdop = 1.25; }, "1.25"},
        {"Altitude", [](nmea::Fix& f) { f.AltitudeMetres = -12.34; }, "-12.3 m"},
        {"Speed", [](nmea::Fix& f) { f.SpeedKnots = 10; }, "10.00 kn (18.52 km/h)"},
        {"Course", [](nmea::Fix& f) { f.CourseDegrees = 123.5; }, "123.5\u00B0"},
    };
    for (const ValueCase& c : cases) {
        // Several cases share a label, so the trace carries both label and expected text.
        SCOPED_TRACE(std::string(c.Label) + " " + c.Shown.toStdString());
        // A fresh Fix for each case, so fields set by earlier cases cannot leak into later ones.
        nmea::Fix fix;
        c.Set(fix);
        EXPECT_EQ(ValueOf(DescribeFix(fix), QString::fromLatin1(c.Label)), c.Shown);
    }
}

} // namespace

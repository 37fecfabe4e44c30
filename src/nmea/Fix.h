#pragma once

#include <chrono>
#include <optional>

namespace nmea {

// What the latest sentences say about the receiver's fix. Each value comes from the
// latest sentence that carries it, from whichever talker; an empty or malformed field
// there makes it "no value".
struct Fix {
    std::optional<std::chrono::year_month_day> Date{};     // UTC: RMC, ZDA
    std::optional<std::chrono::milliseconds> TimeOfDay{};  // UTC, since midnight: GGA, RMC, ZDA
    std::optional<double> Latitude{};                      // degrees, south negative: GGA, RMC
    std::optional<double> Longitude{};                     // degrees, west negative: GGA, RMC
    std::optional<int> Quality{};          // GGA: 0 none, 1 GNSS, 2 differential, 4 RTK fixed, 5 RTK float, 6 dead reckoning...
    std::optional<int> FixType{};          // GSA: 1 none, 2 2D, 3 3D
    std::optional<char> Status{};          // RMC: 'A' valid, 'V' warning
    std::optional<char> Mode{};            // RMC, VTG mode indicator: 'A' autonomous, 'D' differential, 'E' estimated, 'N' not valid...
    std::optional<int> SatellitesUsed{};   // GGA
    std::optional<int> SatellitesInView{}; // GSV, added up over the talkers
    std::optional<double> Pdop{};          // GSA
    std::optional<double> Hdop{};          // GGA, GSA
    std::optional<double> Vdop{};          // GSA
    std::optional<double> AltitudeMetres{};   // GGA, above mean sea level
    std::optional<double> SpeedKnots{};       // RMC, VTG
    std::optional<double> CourseDegrees{};    // true: RMC, VTG

    friend bool operator==(const Fix&, const Fix&) = default;
};

} // namespace nmea

#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// NMEA 0183 sentences as a GNSS receiver sends them, from one fix.
namespace talker {

using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

struct SatelliteView {
    int Prn = 0;
    int ElevationDegrees = 0;
    int AzimuthDegrees = 0;
    int SnrDbHz = 0;          // 0: tracked but not heard, sent as an empty field
    bool UsedInFix = false;
};

struct Fix {
    UtcTime Time{};
    double Latitude = 0;               // degrees, north positive
    double Longitude = 0;              // degrees, east positive
    double AltitudeMetres = 0;         // above the geoid
    double GeoidSeparationMetres = 0;
    double SpeedKnots = 0;
    double CourseDegrees = 0;          // true
    double MagneticVariation = 0;      // degrees, east positive
    double Pdop = 0;
    double Hdop = 0;
    double Vdop = 0;
    std::vector<SatelliteView> Satellites;   // in view; at most 36 go into GSV
};

// The checksum of the text between '$' and '*': two upper-case hex digits.
std::string NmeaChecksum(std::string_view Body);
// "$" Body "*" checksum CR LF.
std::string NmeaSentence(std::string_view Body);

std::string Gga(const Fix& Value);
std::string Gsa(const Fix& Value);
// As many sentences as the satellites need, four to a sentence; one for none.
std::vector<std::string> Gsv(const std::vector<SatelliteView>& Satellites);
std::string Rmc(const Fix& Value);
std::string Vtg(const Fix& Value);
std::string Zda(const Fix& Value);

// A whole epoch in a receiver's order: GGA, GSA, GSV..., RMC, VTG, ZDA.
std::string EpochSentences(const Fix& Value);

} // namespace talker

/*
 * Simulates the satellites in view. Advance moves each one at its own small random rate, turns
 * back any that climb above 88 degrees, and swaps any below 5 degrees for a new one rising at 5.5.
 * InView draws the signal flicker from a generator seeded with the epoch number alone. The
 * dilutions depend only on how many satellites stand at 10 degrees or higher.
 */
#include "Sky.h"

#include <algorithm>
#include <cmath>

namespace talker {
namespace {

constexpr double setBelowDegrees = 5;
constexpr double usedAboveDegrees = 10;

} // namespace

Sky::Sky(std::uint64_t Seed) : FRandom(Seed), FFlickerSeed(FRandom.Next())
{
    const int count = FRandom.Between(8, 14);
    while (static_cast<int>(FSatellites.size()) < count)
        FSatellites.push_back(Rising(FRandom.Uniform(setBelowDegrees + 1, 85)));
}

Sky::Satellite Sky::Rising(double Elevation)
{
    int prn = 0;
    // Redraws until no current satellite holds the number; at most 14 satellites share 32 numbers.
    do
        prn = FRandom.Between(1, 32);
    while (InUse(prn));
    const double azimuth = FRandom.Uniform(0, 360);
    const double elevationRate = FRandom.Uniform(-0.012, 0.012);
    const double azimuthRate = FRandom.Uniform(-0.012, 0.012);
    // Higher satellites get stronger signals: drawing 30 at 40 degrees gives 30 + 5 = 35.
    return {prn, Elevation, azimuth, elevationRate, azimuthRate, FRandom.Between(28, 36) + static_cast<int>(Elevation / 8)};
}

bool Sky::InUse(int Prn) const
{
    return std::any_of(FSatellites.begin(), FSatellites.end(), [Prn](const Satellite& s) { return s.Prn == Prn; });
}

void Sky::Advance(double Seconds)
{
    for (Satellite& s : FSatellites) {
        s.Elevation += s.ElevationRate * Seconds;
        s.Azimuth = std::fmod(s.Azimuth + s.AzimuthRate * Seconds + 360, 360.0);
        if (s.Elevation > 88)
            s.ElevationRate = -std::fabs(s.ElevationRate);
    }
    for (Satellite& s : FSatellites) {
        if (s.Elevation < setBelowDegrees) {
            s.Prn = 0;   // frees the number for the one rising
            s = Rising(setBelowDegrees + 0.5);
            // Forced upward, or a new satellite could fall below 5 degrees and be replaced again
            // at once.
            s.ElevationRate = std::fabs(s.ElevationRate);
        }
    }
}

std::vector<SatelliteView> Sky::InView(std::uint64_t Epoch) const
{
    std::vector<SatelliteView> views;
    SeededRandom flicker(FFlickerSeed ^ (Epoch * 0x9E3779B97F4A7C15ull));
    for (const Satellite& s : FSatellites) {
        const int elevation = static_cast<int>(std::lround(s.Elevation));
        // An azimuth just under 360 rounds up to 360, which the modulo turns into 0.
        const int azimuth = static_cast<int>(std::lround(s.Azimuth)) % 360;
        const int snr = std::clamp(s.BaseSnr + flicker.Between(-2, 2), 15, 50);
        views.push_back({s.Prn, elevation, azimuth, snr, s.Elevation >= usedAboveDegrees});
    }
    return views;
}

int Sky::UsedCount() const
{
    const auto used = std::count_if(FSatellites.begin(), FSatellites.end(),
                                    [](const Satellite& s) { return s.Elevation >= usedAboveDegrees; });
    return static_cast<int>(std::min<std::ptrdiff_t>(used, 12));   // GSA has twelve places
}

double Sky::Hdop() const
{
    // Counted as at least 4: 9 used gives 2.6 / 3, about 0.87, and fewer than 4 give 1.3.
    return 2.6 / std::sqrt(std::max(UsedCount(), 4));
}

double Sky::Vdop() const
{
    return 1.6 * Hdop();
}

double Sky::Pdop() const
{
    return std::hypot(Hdop(), Vdop());
}

} // namespace talker

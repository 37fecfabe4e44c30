#pragma once

#include "NmeaSentences.h"
#include "SeededRandom.h"

#include <cstdint>
#include <vector>

namespace talker {

// The GPS satellites in view: they crawl across the sky as real ones do (under a
// degree a minute), one that sets is replaced by one rising, and their signal
// strength flickers from epoch to epoch.
class Sky {
public:
    explicit Sky(std::uint64_t Seed);

    void Advance(double Seconds);

    // The satellites as epoch Epoch sees them; the flicker depends on the epoch alone,
    // not on how many epochs were looked at before.
    std::vector<SatelliteView> InView(std::uint64_t Epoch) const;
    // Dilutions of precision for the satellites used.
    double Hdop() const;
    double Vdop() const;
    double Pdop() const;

private:
    struct Satellite {
        int Prn;
        double Elevation;
        double Azimuth;
        double ElevationRate;   // degrees a second
        double AzimuthRate;
        int BaseSnr;
    };

    Satellite Rising(double Elevation);
    bool InUse(int Prn) const;
    int UsedCount() const;

    SeededRandom FRandom;
    std::uint64_t FFlickerSeed;
    std::vector<Satellite> FSatellites;
};

} // namespace talker

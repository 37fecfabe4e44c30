#pragma once

#include "NmeaSentences.h"
#include "Sky.h"
#include "Track.h"

#include <cstdint>
#include <string>

namespace talker {

// A GNSS receiver on a moving vessel. Epoch n is the fix at Start + n / rate; the
// same seed and start give the same epochs, byte for byte, whichever epochs are
// skipped on the way.
class SimulatedReceiver {
public:
    SimulatedReceiver(std::uint64_t Seed, UtcTime Start, int EpochsPerSecond);

    // The sentences of epoch Index; epochs go forward only.
    std::string Epoch(std::uint64_t Index);

    int EpochsPerSecond() const { return FEpochsPerSecond; }

private:
    static Track StartingTrack(std::uint64_t Seed);

    UtcTime FStart;
    int FEpochsPerSecond;
    std::uint64_t FIndex = 0;
    Track FTrack;
    Sky FSky;
    double FMagneticVariation;
    double FAltitudeMetres;
};

} // namespace talker

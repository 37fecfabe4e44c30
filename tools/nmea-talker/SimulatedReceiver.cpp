#include "SimulatedReceiver.h"

#include <array>
#include <stdexcept>

namespace talker {
namespace {

struct Harbour {
    double Latitude;
    double Longitude;
};

// Waters in all four quarters of the globe, so that every hemisphere letter gets used.
constexpr std::array<Harbour, 4> harbours{{
    {54.52, 10.35},     // Kiel Bight
    {-33.84, 151.35},   // off Sydney Heads
    {36.98, -76.02},    // mouth of Chesapeake Bay
    {-22.98, -43.12},   // off Guanabara Bay
}};

// Separate streams for the parts, so that a change to one leaves the others alone.
std::uint64_t PartSeed(std::uint64_t Seed, std::uint64_t Part)
{
    return SeededRandom(Seed ^ (Part * 0xD1B54A32D192ED03ull)).Next();
}

} // namespace

Track SimulatedReceiver::StartingTrack(std::uint64_t Seed)
{
    SeededRandom random(PartSeed(Seed, 1));
    const Harbour& home = harbours[random.Next() % harbours.size()];
    return Track(home.Latitude + random.Uniform(-0.03, 0.03), home.Longitude + random.Uniform(-0.03, 0.03),
                 random.Next());
}

SimulatedReceiver::SimulatedReceiver(std::uint64_t Seed, UtcTime Start, int EpochsPerSecond)
    : FStart(Start), FEpochsPerSecond(EpochsPerSecond), FTrack(StartingTrack(Seed)), FSky(PartSeed(Seed, 2))
{
    if (EpochsPerSecond < 1)
        throw std::invalid_argument("a receiver needs at least one epoch a second");
    SeededRandom random(PartSeed(Seed, 3));
    FMagneticVariation = random.Uniform(-12, 12);
    FAltitudeMetres = random.Uniform(1, 4);
}

std::string SimulatedReceiver::Epoch(std::uint64_t Index)
{
    if (Index < FIndex)
        throw std::logic_error("a receiver's epochs only go forward");
    // One step per epoch, skipped or not, keeps the track the same either way.
    const double period = 1.0 / FEpochsPerSecond;
    for (; FIndex < Index; ++FIndex) {
        FTrack.Advance(period);
        FSky.Advance(period);
    }

    Fix fix;
    fix.Time = FStart + std::chrono::milliseconds(static_cast<std::int64_t>(Index * 1000 / FEpochsPerSecond));
    fix.Latitude = FTrack.Latitude();
    fix.Longitude = FTrack.Longitude();
    fix.AltitudeMetres = FAltitudeMetres;
    fix.GeoidSeparationMetres = 42.3;
    fix.SpeedKnots = FTrack.SpeedKnots();
    fix.CourseDegrees = FTrack.CourseDegrees();
    fix.MagneticVariation = FMagneticVariation;
    fix.Satellites = FSky.InView(Index);
    fix.Hdop = FSky.Hdop();
    fix.Vdop = FSky.Vdop();
    fix.Pdop = FSky.Pdop();
    return EpochSentences(fix);
}

} // namespace talker

#pragma once

#include "SeededRandom.h"

#include <cstdint>

namespace talker {

// A vessel cruising about a home position: speed and heading wander smoothly within
// what a boat does, and it turns back when it strays too far from home.
class Track {
public:
    Track(double HomeLatitude, double HomeLongitude, std::uint64_t Seed);

    void Advance(double Seconds);

    double Latitude() const { return FLatitude; }
    double Longitude() const { return FLongitude; }
    double SpeedKnots() const { return FSpeedKnots; }
    double CourseDegrees() const { return FCourseDegrees; }

private:
    void WanderTargetSpeed(double Seconds);
    double SteeringBias() const;

    SeededRandom FRandom;
    double FHomeLatitude;
    double FHomeLongitude;
    double FLatitude;
    double FLongitude;
    double FSpeedKnots;
    double FTargetSpeedKnots;
    double FSecondsToNewTarget = 0;
    double FCourseDegrees;
    double FTurnDegreesPerSecond = 0;
};

} // namespace talker

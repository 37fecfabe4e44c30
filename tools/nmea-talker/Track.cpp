/*
 * Moves a simulated vessel in small time steps. Each step lets the target speed wander, moves the
 * speed toward it within the acceleration limit, and pulls the turn rate toward a bias that steers
 * home once the vessel is beyond 6 nm. It then moves along the step's mean course, counting 60 nm
 * per degree of latitude.
 */
#include "Track.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talker {
namespace {

constexpr double minSpeedKnots = 5;
constexpr double maxSpeedKnots = 22;
constexpr double maxAccelerationKnotsPerSecond = 0.25;
constexpr double maxTurnDegreesPerSecond = 2;
constexpr double homeRadiusNm = 6;
// Longer steps are taken in pieces so that a skipped epoch leaves the same track.
constexpr double maxStepSeconds = 0.05;

double Radians(double Degrees) { return Degrees * std::numbers::pi / 180; }
double Degrees(double Radians) { return Radians * 180 / std::numbers::pi; }

// The signed turn from one heading to another, in (-180, 180].
double TurnBetween(double From, double To)
{
    // fmod keeps the sign of To - From; e.g. From 350, To 10: fmod(-340) is -340, and adding 360
    // gives 20.
    double turn = std::fmod(To - From, 360.0);
    if (turn > 180)
        turn -= 360;
    if (turn <= -180)
        turn += 360;
    return turn;
}

double Normalized(double Degrees)
{
    const double d = std::fmod(Degrees, 360.0);
    // fmod of a negative heading is negative, so -30 becomes 330.
    return d < 0 ? d + 360 : d;
}

} // namespace

Track::Track(double HomeLatitude, double HomeLongitude, std::uint64_t Seed)
    : FRandom(Seed), FHomeLatitude(HomeLatitude), FHomeLongitude(HomeLongitude), FLatitude(HomeLatitude),
      FLongitude(HomeLongitude)
{
    FSpeedKnots = FRandom.Uniform(8, 14);
    FTargetSpeedKnots = FSpeedKnots;
    FCourseDegrees = FRandom.Uniform(0, 360);
}

void Track::Advance(double Seconds)
{
    while (Seconds > 1e-9) {
        const double dt = std::min(Seconds, maxStepSeconds);
        Seconds -= dt;

        WanderTargetSpeed(dt);
        const double speedChange = std::clamp(FTargetSpeedKnots - FSpeedKnots, -maxAccelerationKnotsPerSecond * dt,
                                              maxAccelerationKnotsPerSecond * dt);
        // The rate of turn drifts back towards the steering bias, with some noise:
        // the heading it integrates to changes smoothly.
        FTurnDegreesPerSecond += (SteeringBias() - FTurnDegreesPerSecond) * dt / 15 +
                                 FRandom.Uniform(-1, 1) * 0.3 * std::sqrt(dt);
        FTurnDegreesPerSecond = std::clamp(FTurnDegreesPerSecond, -maxTurnDegreesPerSecond, maxTurnDegreesPerSecond);

        // Move along the mean course and speed of the step.
        const double course = FCourseDegrees + FTurnDegreesPerSecond * dt / 2;
        // Uses the mean speed over the step; knots times seconds over 3600 gives nautical miles.
        const double distanceNm = (FSpeedKnots + speedChange / 2) * dt / 3600;
        const double northNm = distanceNm * std::cos(Radians(course));
        const double eastNm = distanceNm * std::sin(Radians(course));
        // Latitude halfway through the step (northNm / 60 is the full change), so the longitude
        // scale uses the step's mean latitude.
        const double middleLatitude = FLatitude + northNm / 120;
        FLatitude += northNm / 60;
        // A degree of longitude spans 60·cos(latitude) nm; e.g. at 60° north, 1 nm east is 1/30 of
        // a degree.
        FLongitude += eastNm / (60 * std::cos(Radians(middleLatitude)));
        FSpeedKnots += speedChange;
        FCourseDegrees = Normalized(FCourseDegrees + FTurnDegreesPerSecond * dt);
    }
}

void Track::WanderTargetSpeed(double Seconds)
{
    FSecondsToNewTarget -= Seconds;
    // FSecondsToNewTarget starts at 0, so the very first step picks a target.
    if (FSecondsToNewTarget > 0)
        return;
    FTargetSpeedKnots = FRandom.Uniform(minSpeedKnots + 2, maxSpeedKnots - 2);
    FSecondsToNewTarget = FRandom.Uniform(30, 120);
}

double Track::SteeringBias() const
{
    const double northNm = (FHomeLatitude - FLatitude) * 60;
    const double eastNm = (FHomeLongitude - FLongitude) * 60 * std::cos(Radians(FLatitude));
    if (std::hypot(northNm, eastNm) < homeRadiusNm)
        return 0;
    const double homeBearing = Degrees(std::atan2(eastNm, northNm));
    // The bias is one degree per second for every 30° off the home bearing, capped at 1.5; e.g.
    // 90° off gives 1.5.
    return std::clamp(TurnBetween(FCourseDegrees, homeBearing) / 30, -1.5, 1.5);
}

} // namespace talker


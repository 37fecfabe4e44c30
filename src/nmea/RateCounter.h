#pragma once

#include <array>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <optional>

namespace nmea {

using SteadyTime = std::chrono::steady_clock::time_point;

// How often something happened over the last ten whole seconds, counted per second of
// the steady clock. Times are passed in, so that tests choose them.
class RateCounter {
public:
    static constexpr int WindowSeconds = 10;

    void Add(SteadyTime At);
    // Events a second over the whole seconds before Now's, the ten latest at most,
    // none from before the first event's second (which counts as whole); nullopt
    // before the first event's second is over.
    std::optional<double> Hz(SteadyTime Now) const;

private:
    // The window and the second going on now.
    static constexpr int Slots = WindowSeconds + 1;
    static std::size_t SlotOf(std::int64_t Second);

    std::array<std::uint32_t, Slots> FCounts{};
    std::array<std::int64_t, Slots> FSeconds{};   // which second each count is for
    std::optional<std::int64_t> FFirstSecond;
    // The second of the latest event, so that the next ones in it cost no division.
    SteadyTime FLatestBegin{};
    SteadyTime FLatestEnd{};
    std::size_t FLatestSlot = 0;
};

} // namespace nmea

/*
 * Counts events per steady-clock second in a ring of eleven slots, each tagged with the second it
 * holds, so a slot reused for a newer second starts again from zero. Hz sums the tagged slots
 * inside the window.
 */
#include "RateCounter.h"

#include <algorithm>

namespace nmea {
namespace {

std::int64_t SecondOf(SteadyTime At)
{
    return std::chrono::floor<std::chrono::seconds>(At.time_since_epoch()).count();
}

} // namespace

std::size_t RateCounter::SlotOf(std::int64_t Second)
{
    // Keeps negative seconds in range: -1 gives (-1 + 11) % 11 = 10.
    return static_cast<std::size_t>((Second % Slots + Slots) % Slots);
}

void RateCounter::Add(SteadyTime At)
{
    if (FFirstSecond && At >= FLatestBegin && At < FLatestEnd) {
        ++FCounts[FLatestSlot];
        return;
    }
    const std::int64_t second = SecondOf(At);
    if (!FFirstSecond)
        FFirstSecond = second;
    const std::size_t slot = SlotOf(second);
    if (FSeconds[slot] != second || FCounts[slot] == 0) {
        FSeconds[slot] = second;
        FCounts[slot] = 0;
    }
    ++FCounts[slot];
    FLatestBegin = SteadyTime(std::chrono::seconds(second));
    FLatestEnd = FLatestBegin + std::chrono::seconds(1);
    FLatestSlot = slot;
}

std::optional<double> RateCounter::Hz(SteadyTime Now) const
{
    const std::int64_t now = SecondOf(Now);
    if (!FFirstSecond || now <= *FFirstSecond)
        return std::nullopt;
    // First event in second 100 and Now at 103.5: from 100, seconds 100 to 102 over 3; Now in
    // second 120: from 110, over 10. The second going on is never counted.
    const std::int64_t from = std::max(now - WindowSeconds, *FFirstSecond);
    std::uint64_t events = 0;
    for (std::size_t slot = 0; slot < FCounts.size(); ++slot) {
        if (FCounts[slot] != 0 && FSeconds[slot] >= from && FSeconds[slot] < now)
            events += FCounts[slot];
    }
    return static_cast<double>(events) / static_cast<double>(now - from);
}

} // namespace nmea

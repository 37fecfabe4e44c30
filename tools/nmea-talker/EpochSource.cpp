/*
 * Hands out the simulated receiver's epochs in turn, setting the paced line to idle until each one
 * is due.
 */
#include "EpochSource.h"

#include "Pacer.h"

#include <algorithm>

namespace talker {

std::string EpochSource::Next(Pacer* Line)
{
    std::uint64_t epoch = FNextEpoch;
    if (Line) {
        constexpr std::uint64_t second = 1'000'000'000;
        const auto rate = static_cast<std::uint64_t>(FReceiver.EpochsPerSecond());
        const auto now = static_cast<std::uint64_t>(Line->LineTime().count());
        // In whole seconds and the rest, which keeps the products far from overflowing.
        const std::uint64_t latestDue = now / second * rate + now % second * rate / second;
        // Never goes back: a late epoch jumps ahead to the latest due, so no backlog builds.
        epoch = std::max(epoch, latestDue);
        // Epoch 11 at rate 5 is due at 2 s plus 1 × 1e9 / 5, which is 2.2 s.
        const std::uint64_t dueAt = epoch / rate * second + epoch % rate * second / rate;
        Line->IdleUntil(Pacer::Duration(static_cast<Pacer::Duration::rep>(dueAt)));
    }
    FNextEpoch = epoch + 1;
    return FReceiver.Epoch(epoch);
}

} // namespace talker

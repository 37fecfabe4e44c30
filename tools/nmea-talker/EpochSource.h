#pragma once

#include "ByteSource.h"
#include "SimulatedReceiver.h"

#include <cstdint>
#include <utility>

namespace talker {

// The receiver's epochs on their schedule, epoch n due at n / rate on the line's
// clock. An epoch that overruns its slot (too much for a slow line) is followed at
// once by the latest epoch due, never by a growing backlog of old ones. Flooding,
// the epochs follow each other back to back.
class EpochSource : public ByteSource {
public:
    explicit EpochSource(SimulatedReceiver Receiver) : FReceiver(std::move(Receiver)) {}

    std::string Next(Pacer* Line) override;

private:
    SimulatedReceiver FReceiver;
    std::uint64_t FNextEpoch = 0;
};

} // namespace talker

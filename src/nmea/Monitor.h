#pragma once

#include "FixDecoder.h"
#include "Reader.h"
#include "Statistics.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace nmea {

// One received stream read once: its sentences counted, the fix decoded from them,
// and each sentence also handed to OnSentence (for marking them where they are shown).
class Monitor {
public:
    Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Called for each sentence after it was counted; its Text is valid during the call.
    std::function<void(const Sentence&)> OnSentence;

    // Bytes received at Now, a steady-clock reading.
    void Feed(const std::uint8_t* Data, std::size_t Size, SteadyTime Now);
    // The stream has ended (see Reader::Finish).
    void Finish(SteadyTime Now);
    // The counts start again; the fix and the stream's offsets go on.
    void ResetCounts();
    // A new stream: offsets from 0, no counts, no fix.
    void Reset();

    const SentenceStatistics& Statistics() const { return FStatistics; }
    const Fix& CurrentFix() const { return FDecoder.State(); }
    // Offsets of the stream read so far.
    const Reader& Stream() const { return FReader; }

private:
    void Take(const Sentence& Item);
    void CountOtherBytesSince(std::uint64_t Before);

    Reader FReader;
    SentenceStatistics FStatistics;
    FixDecoder FDecoder;
    SteadyTime FNow{};
};

} // namespace nmea

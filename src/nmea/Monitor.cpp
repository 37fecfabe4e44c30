/*
 * Joins a Reader to the statistics and the fix: the reader's sink is Take, which counts, decodes
 * and forwards each sentence. Feed and Finish store Now before reading, since Take counts with it,
 * and then pass on the growth in other bytes.
 */
#include "Monitor.h"

namespace nmea {

Monitor::Monitor() : FReader([this](const Sentence& Item) { Take(Item); }) {}

void Monitor::Feed(const std::uint8_t* Data, std::size_t Size, SteadyTime Now)
{
    FNow = Now;
    const std::uint64_t before = FReader.OtherBytes();
    FReader.Feed(Data, Size);
    CountOtherBytesSince(before);
}

void Monitor::Finish(SteadyTime Now)
{
    FNow = Now;
    const std::uint64_t before = FReader.OtherBytes();
    FReader.Finish();
    CountOtherBytesSince(before);
}

void Monitor::ResetCounts()
{
    FStatistics.Reset();
}

void Monitor::Reset()
{
    FReader.Reset();
    FStatistics.Reset();
    FDecoder.Reset();
}

void Monitor::Take(const Sentence& Item)
{
    FStatistics.Count(Item, FNow);
    FDecoder.Take(Item);
    if (OnSentence)
        OnSentence(Item);
}

void Monitor::CountOtherBytesSince(std::uint64_t Before)
{
    FStatistics.CountOtherBytes(FReader.OtherBytes() - Before);
}

} // namespace nmea

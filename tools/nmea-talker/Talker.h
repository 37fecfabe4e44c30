#pragma once

#include "ByteSource.h"
#include "Pacer.h"
#include "OutputQueue.h"
#include "StopSignals.h"
#include "TalkerLine.h"

#include <chrono>
#include <cstddef>
#include <optional>

namespace talker {

// The talker's loop: sends the source's bytes on the line, paced to the line's bit
// rate or as fast as the line takes them, and shows what the far end sends (on Shown).
// Status lines queued meanwhile (on Status) go out as their reader takes them. While
// shown text waits for its reader, the talker reads no more from the line: the far end
// is held back, as a slow reader would hold it back.
class Talker {
public:
    using Clock = std::chrono::steady_clock;

    // Paced when Baud is given, with line time 0 at LineStart, or when the far end is
    // first open when LineStart is not given; flooding otherwise.
    Talker(TalkerLine& Line, ByteSource& Source, StopSignals& Stops, OutputQueue& Shown, OutputQueue& Status,
           std::optional<unsigned> Baud, std::optional<Clock::time_point> LineStart);

    // Talks until a stop signal comes; returns it. Throws when the line fails.
    int Run();

private:
    // Waits until Until (for ever when not given), or until the line takes bytes when
    // ForWritable, showing input as fast as it is read and keeping FFarEndOpen up to
    // date meanwhile. False when a stop signal came instead.
    bool Wait(std::optional<Clock::time_point> Until, bool ForWritable);
    // Waits until someone is at the far end; false when a stop signal came instead.
    bool AwaitFarEnd();
    // Finds out whether anyone is at the far end (FFarEndOpen).
    void LookAtFarEnd();
    void ShowInput();
    void WriteOrDrop(const char* Data, std::size_t Size);
    std::size_t WriteSome(const char* Data, std::size_t Size);
    void CatchUpAfterStall();

    TalkerLine& FLine;
    ByteSource& FSource;
    StopSignals& FStops;
    OutputQueue& FShown;
    OutputQueue& FStatus;
    std::optional<Pacer> FPacer;
    Clock::time_point FLineStart;
    bool FStartWithFarEnd;
    int FStopSignal = 0;
    bool FFarEndOpen = false;
};

} // namespace talker

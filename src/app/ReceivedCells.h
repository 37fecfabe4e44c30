#pragma once

#include "platform/gui/Graphics.h"

#include <cstdint>
#include <deque>
#include <vector>

// Where the pane put received bytes as cells, kept for the stretch of the stream that
// a sentence not yet ended may still need. A line is numbered as the buffer counts its
// added lines (LinesAdded() - Y when the run was written), a number that stays the
// line's while it moves up the history. Bytes the pane shows as no cell (CR, LF ...)
// are in no run.
class ReceivedCells {
public:
    struct Run {
        std::uint64_t Offset = 0;   // the stream offset of its first byte
        std::int64_t Line = 0;
        int Column = 0;
        int Count = 0;
        TColor Color = 0;           // what its bytes were drawn in
    };

    // Runs come in stream order. Cells written again leave the earlier run.
    void Add(const Run& Placed);
    // The parts of the runs that hold bytes of [Begin, End), in stream order.
    std::vector<Run> Within(std::uint64_t Begin, std::uint64_t End) const;
    // Lets go of the runs that end before Offset.
    void ForgetBefore(std::uint64_t Offset);
    void Clear() { FRuns.clear(); }
    std::size_t Size() const { return FRuns.size(); }

private:
    std::deque<Run> FRuns;
};

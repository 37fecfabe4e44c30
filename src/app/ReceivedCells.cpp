#include "ReceivedCells.h"

#include <algorithm>

// A Backspace can send the caret back over a run's cells, blanking them, for new
// bytes to be written there: those cells are no longer the earlier run's, even when
// they show the same byte. Lines only grow in stream order, so the runs to cut are at
// the back.
void ReceivedCells::Add(const Run& Placed)
{
    for (auto run = FRuns.rbegin(); run != FRuns.rend() && run->Line == Placed.Line; ++run) {
        if (run->Column < Placed.Column + Placed.Count && Placed.Column < run->Column + run->Count)
            run->Count = std::max(0, Placed.Column - run->Column);
    }
    FRuns.push_back(Placed);
}

std::vector<ReceivedCells::Run> ReceivedCells::Within(std::uint64_t Begin, std::uint64_t End) const
{
    std::vector<Run> parts;
    for (const Run& run : FRuns) {
        const std::uint64_t from = std::max(run.Offset, Begin);
        const std::uint64_t to = std::min(run.Offset + static_cast<std::uint64_t>(run.Count), End);
        if (from < to)
            parts.push_back({from, run.Line, run.Column + static_cast<int>(from - run.Offset), static_cast<int>(to - from),
                             run.Color});
    }
    return parts;
}

void ReceivedCells::ForgetBefore(std::uint64_t Offset)
{
    while (!FRuns.empty() && FRuns.front().Offset + static_cast<std::uint64_t>(FRuns.front().Count) <= Offset)
        FRuns.pop_front();
}

#include "ReceivedCells.h"

#include <algorithm>

void ReceivedCells::Add(const Run& Placed)
{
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

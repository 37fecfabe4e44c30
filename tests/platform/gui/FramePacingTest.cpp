// When frames may reach the screen: each case asks for frames at given times since
// the frame before and checks how long each waits.
#include "platform/gui/FramePacing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct PacingCase {
    std::string Name;
    int StreamFrameTime;
    // Milliseconds since the last frame when a frame is asked for, and its wait.
    std::vector<std::pair<long long, int>> Requests;
};

const PacingCase pacingCases[] = {
    {"WithoutAStreamFrameTimeEveryFrameWaitsOutOneFrameTime", 0, {{100, 0}, {10, 15}, {10, 15}, {24, 1}, {25, 0}, {3, 22}}},
    {"AStreamFrameTimeNotAboveTheFrameTimeChangesNothing", 20, {{10, 15}, {10, 15}, {30, 0}}},
    {"AChangeAfterAStillSpellShowsAtOnce", 50, {{1000, 0}, {25, 0}, {49, 0}, {50, 0}}},
    {"ChangesFasterThanFramesSlowThemToTheStreamFrameTime", 50, {{100, 0}, {10, 40}, {0, 50}, {30, 20}, {49, 1}}},
    {"AStreamEndsWhenAChangeComesAStreamFrameTimeAfterTheLastFrame", 50, {{10, 40}, {50, 0}, {30, 0}, {10, 40}, {70, 0}}},
};

class Pacing : public testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, HoldsEachFrameAsLongAsItMustWait)
{
    FramePacing pacing;
    pacing.SetStreamFrameTime(GetParam().StreamFrameTime);
    int request = 0;
    for (const auto& [since, hold] : GetParam().Requests) {
        SCOPED_TRACE("request " + std::to_string(++request) + ", " + std::to_string(since) + " ms after the last frame");
        EXPECT_EQ(pacing.Hold(since), hold);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, Pacing, testing::ValuesIn(pacingCases),
                         [](const testing::TestParamInfo<PacingCase>& Info) { return Info.param.Name; });

} // namespace

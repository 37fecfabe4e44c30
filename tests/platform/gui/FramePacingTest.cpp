// When frames may reach the screen: each case is a run of frame requests (a change
// of the picture, or the caret alone) and frames at given milliseconds, and how long
// each request must wait.
#include "platform/gui/FramePacing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One event of a case: either a request at Now whose Hold is checked, or a frame shown at Now
// whose Hold goes unused.
struct Step {
    enum { Change, Caret, Frame } Kind;
    long long Now;
    int Hold = 0; // for a request: how long it waits
};

struct PacingCase {
    std::string Name;
    int StreamFrameTime;
    std::vector<Step> Steps;
};

// Short names keep each case's steps on one line.
constexpr auto C = Step::Change;
constexpr auto K = Step::Caret;
constexpr auto F = Step::Frame;

// Holds are milliseconds until the request may be drawn. In the first case, a frame at 0 puts the
// next one at 25, so a change at 10 holds 15 and one at 20 holds 5. After the frame at 25, a
// change at 30 and a caret at 40 both wait until 50. A change at 100, long after the frame at 50,
// goes at once.
const PacingCase pacingCases[] = {
    {"WithoutAStreamFrameTimeFramesComeAFrameTimeApart", 0,
     {{C, 0, 0}, {F, 0}, {C, 10, 15}, {C, 20, 5}, {F, 25}, {C, 30, 20}, {K, 40, 10}, {F, 50}, {C, 100, 0}}},
    {"AStreamFrameTimeNotAboveTheFrameTimeChangesNothing", 20, {{C, 0, 0}, {F, 0}, {C, 10, 15}, {F, 25}}},
    {"ATrickleAsSlowAsTheStreamFrameTimeNeverWaits", 50,
     {{C, 0, 0}, {F, 0}, {C, 50, 0}, {F, 50}, {C, 100, 0}, {F, 100}, {C, 149, 0}}},
    {"ChangesFasterThanAFrameTimeComeAStreamFrameTimeApart", 50,
     {{C, 0, 0}, {F, 0}, {C, 10, 25}, {C, 20, 25}, {C, 30, 20}, {C, 45, 5}, {F, 50}, {C, 51, 25}, {C, 70, 25}, {C, 90, 10}}},
    {"AStreamThatPausesShowsAFrameTimeAfterItsLastChange", 50,
     {{C, 0, 0}, {F, 0}, {C, 10, 25}, {C, 15, 25}, {F, 40}, {C, 100, 0}}},
    {"AChangeAfterAPauseOfAFrameTimeEndsTheStream", 50,
     {{C, 0, 0}, {F, 0}, {C, 10, 25}, {C, 40, 0}, {F, 40}, {C, 50, 25}, {F, 75}, {C, 110, 0}}},
    {"TheCaretKeepsThePaceOfWhatItFollows", 50,
     {{C, 0, 0}, {F, 0}, {K, 5, 20}, {F, 25}, {C, 60, 0}, {F, 60}, {C, 70, 25}, {C, 90, 20}, {K, 95, 15}}},
};

void PrintTo(const PacingCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class Pacing : public testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, HoldsEachRequestAsLongAsItMustWait)
{
    // A fresh pacer per case, so no frame from another case shapes the holds.
    FramePacing pacing;
    pacing.SetStreamFrameTime(GetParam().StreamFrameTime);
    for (const Step& step : GetParam().Steps) {
        if (step.Kind == Step::Frame) {
            // Frames are passed on with no expectation of their own; only requests are checked.
            pacing.Framed(step.Now);
            continue;
        }
        SCOPED_TRACE((step.Kind == Step::Change ? "change at " : "caret at ") + std::to_string(step.Now) + " ms");
        // The second argument tells a change of the picture apart from a caret-only request.
        EXPECT_EQ(pacing.Hold(step.Now, step.Kind == Step::Change), step.Hold);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, Pacing, testing::ValuesIn(pacingCases),
                         [](const testing::TestParamInfo<PacingCase>& Info) { return Info.param.Name; });

} // namespace

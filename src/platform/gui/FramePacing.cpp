#include "FramePacing.h"

#include <algorithm>

int FramePacing::Hold(long long Now, bool Change) noexcept
{
    // Judged by the pause between changes, not by where they fall between frames: a
    // trickle as slow as the stream frame time then never keeps its frames waiting.
    // The caret's own frames keep to the stream's pace.
    if (Change) {
        FStreaming = Now - FLastChange < FrameTime && FStreamFrameTime > FrameTime;
        FLastChange = Now;
    }
    long long due = FLastFrame + FrameTime;
    // While the text streams, a frame waits a stream frame time, or until the stream
    // has paused for a frame time, whichever comes first.
    if (FStreaming)
        due = std::clamp(FLastChange + FrameTime, due, FLastFrame + FStreamFrameTime);
    return due > Now ? static_cast<int>(due - Now) : 0;
}

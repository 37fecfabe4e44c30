#include "FramePacing.h"

int FramePacing::Hold(long long Now, bool Change) noexcept
{
    // Judged by the pause between changes, not by where they fall between frames: a
    // trickle as slow as the stream frame time then never keeps its frames waiting.
    // The caret's own frames keep to the stream's pace.
    if (Change) {
        FStreaming = Now - FLastChange < FrameTime && FStreamFrameTime > FrameTime;
        FLastChange = Now;
    }
    const long long due = FLastFrame + (FStreaming ? FStreamFrameTime : FrameTime);
    return due > Now ? static_cast<int>(due - Now) : 0;
}

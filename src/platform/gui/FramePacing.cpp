#include "FramePacing.h"

void FramePacing::SetStreamFrameTime(int Milliseconds) noexcept
{
    FStreamFrameTime = Milliseconds;
    FStreaming = false;
}

int FramePacing::Hold(long long SinceFrame) noexcept
{
    // A change within a frame time of the last frame means the text streams; a change
    // a whole stream frame time after it means the stream paused, and shows at once.
    if (FStreamFrameTime <= FrameTime)
        FStreaming = false;
    else if (SinceFrame >= FStreamFrameTime)
        FStreaming = false;
    else if (SinceFrame < FrameTime)
        FStreaming = true;
    const int frame = FStreaming ? FStreamFrameTime : FrameTime;
    return SinceFrame >= frame ? 0 : frame - static_cast<int>(SinceFrame);
}

#pragma once

// When a control's next frame may reach the screen: at most one a frame time after
// the last, and, with a stream frame time set, at most one a stream frame time after
// it while the picture keeps changing faster than frames; a frame time after a stream
// pauses its last change shows. Every frame costs the program and the X server about
// the same, whatever it holds. Times are milliseconds on one steady clock.
class FramePacing {
public:
    // Forty frames a second keep scrolling text smooth; more only cost the X server.
    static constexpr int FrameTime = 25;

    int StreamFrameTime() const noexcept { return FStreamFrameTime; }
    // 0, the default (or any time not above FrameTime), keeps every frame at FrameTime.
    void SetStreamFrameTime(int Milliseconds) noexcept { FStreamFrameTime = Milliseconds; }

    // How long a frame asked for at Now waits (a later request may move the frame
    // either way). Change: the picture changed, rather than only the caret blinked; a
    // change less than a frame time after the one before belongs to a stream, one
    // after a longer pause does not.
    int Hold(long long Now, bool Change) noexcept;
    // A frame went to the screen at Now.
    void Framed(long long Now) noexcept { FLastFrame = Now; }

private:
    // Long enough ago for any frame time, and far from overflowing.
    static constexpr long long LongAgo = -(1LL << 40);

    int FStreamFrameTime = 0;
    long long FLastFrame = LongAgo;
    long long FLastChange = LongAgo;
    // Whether the last change came less than a frame time after the one before.
    bool FStreaming = false;
};

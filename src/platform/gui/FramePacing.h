#pragma once

// When a control's next frame may reach the screen: at most one a frame time after
// the last, and, with a stream frame time set, at most one a stream frame time after
// it while changes keep coming faster than frames. Every frame costs the program and
// the X server about the same, whatever it holds.
class FramePacing {
public:
    // Forty frames a second keep scrolling text smooth; more only cost the X server.
    static constexpr int FrameTime = 25;

    int StreamFrameTime() const noexcept { return FStreamFrameTime; }
    // 0, the default (or any time not above FrameTime), keeps every frame at FrameTime.
    void SetStreamFrameTime(int Milliseconds) noexcept;

    // How many milliseconds a frame asked for SinceFrame ms after the last one waits.
    int Hold(long long SinceFrame) noexcept;

private:
    int FStreamFrameTime = 0;
    bool FStreaming = false;
};

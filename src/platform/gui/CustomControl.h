#pragma once

#include "Caret.h"
#include "Controls.h"
#include "FramePacing.h"
#include "Input.h"

#include <QElapsedTimer>
#include <QRegion>
#include <QTimer>

#include <cstdint>
#include <functional>

class QPainter;
class ControlWidget;

// A control that paints itself: the window's paint, key, mouse and focus messages
// arrive at its virtual hooks. It paints opaquely (no background erase), keeps a caret
// of its own, and hands the screen at most one frame a FrameTime while its picture
// keeps changing.
class TCustomControl : public TWinControl {
public:
    ~TCustomControl() override;

    bool Focused() const;
    void SetFocus();
    bool TabStop() const noexcept { return FTabStop; }
    void SetTabStop(bool Value);

    // The whole control is to be painted again through Paint.
    void Invalidate();
    // Whether an Invalidate waits for its paint.
    bool PaintPending() const noexcept { return FPaintPending; }

    TCaret& Caret() noexcept { return FCaret; }

    // The shortest time between two frames, in milliseconds.
    static constexpr int FrameTime() noexcept { return FramePacing::FrameTime; }
    // The frame time while changes keep coming faster than frames, until they pause;
    // 0, the default, keeps FrameTime throughout.
    int StreamFrameTime() const noexcept { return FPacing.StreamFrameTime(); }
    void SetStreamFrameTime(int Milliseconds) noexcept { FPacing.SetStreamFrameTime(Milliseconds); }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnDblClick;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TCanResizeEvent OnCanResize;
    // A tracing hook: told of every paint of the window, after it, with what was
    // painted (the benchmarks time received bytes to the screen with it).
    std::function<void(const QRegion& Painted)> OnPainted;

protected:
    explicit TCustomControl(TComponent* AOwner);

    // Draws the control's picture; called for each paint an Invalidate asked for.
    virtual void Paint();
    // Copies the control's picture onto the window inside Rect; the base fills it
    // with Color. The caret is drawn over it afterwards.
    virtual void PaintWindow(QPainter& Painter, const QRect& Rect);
    // Asks for the window to show Rect of the picture anew, at the next frame.
    void UpdateRect(const QRect& Rect);
    // A paint that Paint did of its own accord satisfies a pending Invalidate.
    void PaintDone() noexcept { FPaintPending = false; }

    virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    // A turn of the wheel over the control, WheelDelta 120 a notch away from the user;
    // returns whether the control took it (else it goes to the parent).
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y);
    // Where the popup menu comes up when the keyboard asks for it (the Menu key,
    // Shift+F10), in control pixels; the top left corner unless a control knows better.
    virtual QPoint ContextPopupPoint() const;
    virtual void WMSetFocus();
    virtual void WMKillFocus();
    // Which of Tab, the arrows, Enter and Escape the control handles itself.
    virtual unsigned WMGetDlgCode();
    bool CanResize(int& NewWidth, int& NewHeight) override;

private:
    friend class ControlWidget;
    void PaintEvent(QPainter& Painter, const QRegion& Region);
    // Change: the picture changed, rather than only the caret.
    void UpdateRegion(const QRect& Rect, bool Change);
    void RequestFrame(bool Change);
    void FlushFrame();

    TCaret FCaret;
    QTimer FFrameTimer;
    FramePacing FPacing;
    QElapsedTimer FClock;
    QRegion FPendingRegion;
    QRegion FPaintingRegion;
    bool FPaintPending = false;
    bool FInPaint = false;
    // The window was asked to paint a frame and has not painted yet.
    bool FFrameInFlight = false;
    bool FTabStop = false;
};

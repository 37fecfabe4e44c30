#pragma once

#include "platform/core/Classes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// A rectangle in a control's own pixels; Right and Bottom lie just outside it.
struct TVaRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const noexcept { return Right - Left; }
    int Height() const noexcept { return Bottom - Top; }
    bool Contains(int X, int Y) const noexcept { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool operator==(const TVaRect&) const = default;
};

// What a graphic control draws on: its host's surface, in the control's pixels.
// Colours are RGB values 0x00BBGGRR; text is UTF-8 in the host's font.
class TVaCanvas {
public:
    enum class Align { Left, Center, Right };

    virtual ~TVaCanvas() = default;
    // Whether Rect needs drawing in this paint; a control may skip what does not.
    virtual bool NeedsPaint(const TVaRect& /*Rect*/) const { return true; }
    virtual void FillRect(const TVaRect& Rect, std::uint32_t Color) = 0;
    // A one-pixel frame just inside Rect.
    virtual void FrameRect(const TVaRect& Rect, std::uint32_t Color) = 0;
    // The ellipse inside Rect, outlined with Pen and, when Filled, filled with Fill.
    virtual void Ellipse(const TVaRect& Rect, std::uint32_t Pen, bool Filled, std::uint32_t Fill) = 0;
    // Text on one line, centred vertically in Rect and cut off at its edges.
    virtual void TextRect(const TVaRect& Rect, const std::string& Text, std::uint32_t Color, Align Alignment) = 0;
};

// A control that draws itself on its parent's surface. It keeps an update count:
// changes between BeginUpdate and EndUpdate repaint once, at the end. What shows it
// on screen is a host the GUI attaches; without a GUI it has none and repaints
// nothing, so the engine can use it without one.
class TVaGraphicControl : public TComponent {
public:
    // What puts the control on screen.
    class Host {
    public:
        virtual ~Host() = default;
        // Asks for a paint of the whole control, or of Rect; may come from any thread.
        virtual void Invalidate() = 0;
        virtual void InvalidateRect(const TVaRect& /*Rect*/) { Invalidate(); }
        // Shows Text as a tool tip where the pointer is, at once (the answer to a click).
        virtual void ShowHint(const std::string& Text) = 0;
    };

    explicit TVaGraphicControl(TComponent* AOwner);
    ~TVaGraphicControl() override;

    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const noexcept { return FUpdateCount; }

    void SetHost(std::unique_ptr<Host> Value);
    Host* GetHost() const noexcept { return FHost.get(); }

    // The size the host gives the control; the control lays itself out in it.
    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    void SetSize(int AWidth, int AHeight);

    // The notices a host passes on.
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void FontChanged() { Changed(); }
    virtual void TextChanged() { Changed(); }
    virtual void Paint(TVaCanvas& /*Canvas*/) {}
    // The left button went down or up at (X, Y); the other buttons are the host's.
    virtual void MouseDown(int /*X*/, int /*Y*/) {}
    virtual void MouseUp(int /*X*/, int /*Y*/) {}
    // The tool tip for the point (X, Y); empty for none.
    virtual std::string Hint(int /*X*/, int /*Y*/) const { return {}; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    // Repaints now, or at the end of the outermost update; the one with a rectangle
    // repaints only that part (at the end of an update, everything).
    void Changed();
    void Changed(const TVaRect& Rect);
    void ShowHint(const std::string& Text);

private:
    // Atomic because Changed may run on a port's thread (a display's notices).
    std::atomic<int> FUpdateCount{0};
    std::unique_ptr<Host> FHost;
    int FWidth = 0;
    int FHeight = 0;
};

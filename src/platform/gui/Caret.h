#pragma once

#include <QRect>
#include <QTimer>

#include <functional>

class QPainter;

// The system's caret blink time in milliseconds: half the application's cursor flash
// cycle, which is what every text field of the desktop blinks at.
int GetCaretBlinkTime();
void SetCaretBlinkTime(int Milliseconds);

// A control's caret: a solid rectangle that the control draws inverted over its
// picture, blinking at the caret blink time while shown. Created hidden.
class TCaret {
public:
    // Repaint asks the control to show a rectangle of itself anew.
    explicit TCaret(std::function<void(const QRect&)> Repaint);
    TCaret(const TCaret&) = delete;
    TCaret& operator=(const TCaret&) = delete;

    bool Create(int Width, int Height);
    void Destroy();
    void Show();
    void Hide();
    void SetPos(int X, int Y);

    bool Created() const noexcept { return FCreated; }
    bool Shown() const noexcept { return FShown; }
    // Where the caret is, whether or not it is shown.
    QRect Rect() const noexcept { return FRect; }
    // Whether the caret is on screen now: shown and in the visible half of its blink.
    bool Visible() const noexcept { return FShown && FBlinkOn; }

    // Draws the caret over what the control has painted, when it is visible.
    void Paint(QPainter& Painter) const;

private:
    void Blink();
    void Restart();
    void Repaint() const;

    std::function<void(const QRect&)> FRepaint;
    QTimer FTimer;
    QRect FRect;
    bool FCreated = false;
    bool FShown = false;
    bool FBlinkOn = true;
};

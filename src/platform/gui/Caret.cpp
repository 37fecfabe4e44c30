#include "Caret.h"

#include <QApplication>
#include <QPainter>

#include <limits>
#include <utility>

int GetCaretBlinkTime()
{
    return QApplication::cursorFlashTime() / 2;
}

void SetCaretBlinkTime(int Milliseconds)
{
    // The flash cycle is two blink times; a blink time whose cycle does not fit in an
    // int is as good as no blink.
    const bool blinks = Milliseconds > 0 && Milliseconds <= std::numeric_limits<int>::max() / 2;
    QApplication::setCursorFlashTime(blinks ? Milliseconds * 2 : 0);
}

TCaret::TCaret(std::function<void(const QRect&)> Repaint) : FRepaint(std::move(Repaint))
{
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Blink(); });
}

bool TCaret::Create(int Width, int Height)
{
    Destroy();
    if (Width <= 0 || Height <= 0)
        return false;
    FRect.setSize(QSize(Width, Height));
    FCreated = true;
    return true;
}

void TCaret::Destroy()
{
    Hide();
    FCreated = false;
}

void TCaret::Show()
{
    if (!FCreated || FShown)
        return;
    FShown = true;
    Restart();
}

void TCaret::Hide()
{
    if (!FShown)
        return;
    FShown = false;
    FTimer.stop();
    Repaint();
}

void TCaret::SetPos(int X, int Y)
{
    if (FRect.topLeft() == QPoint(X, Y))
        return;
    if (Visible())
        Repaint();
    FRect.moveTo(X, Y);
    if (FShown)
        Restart();
}

void TCaret::Paint(QPainter& Painter) const
{
    if (!Visible())
        return;
    Painter.save();
    Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    Painter.fillRect(FRect, Qt::white);
    Painter.restore();
}

// A caret that has just moved or appeared is on, so the eye can follow it.
void TCaret::Restart()
{
    FBlinkOn = true;
    Repaint();
    const int interval = GetCaretBlinkTime();
    if (interval > 0)
        FTimer.start(interval);
    else
        FTimer.stop();
}

void TCaret::Blink()
{
    FBlinkOn = !FBlinkOn;
    Repaint();
    const int interval = GetCaretBlinkTime();
    if (interval > 0 && FShown)
        FTimer.start(interval);
    else
        FBlinkOn = true;
}

void TCaret::Repaint() const
{
    if (FRepaint && !FRect.isEmpty())
        FRepaint(FRect);
}

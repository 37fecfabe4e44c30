/*
 * Implements the graphic control's update counting and its calls to the host: every change goes
 * through Changed, which reaches the host only with no update open and a host attached.
 */
#include "VaControls.h"

TVaGraphicControl::TVaGraphicControl(TComponent* AOwner) : TComponent(AOwner) {}

TVaGraphicControl::~TVaGraphicControl() = default;

void TVaGraphicControl::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate leaves the count at 0 and repaints nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TVaGraphicControl::SetHost(std::unique_ptr<Host> Value)
{
    FHost = std::move(Value);
    // Repaints at once, so a new host paints the control.
    Changed();
}

void TVaGraphicControl::SetSize(int AWidth, int AHeight)
{
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    Changed();
}

void TVaGraphicControl::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TVaGraphicControl::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TVaGraphicControl::Changed()
{
    if (FUpdateCount == 0 && FHost)
        FHost->Invalidate();
}

void TVaGraphicControl::Changed(const TVaRect& Rect)
{
    if (FUpdateCount == 0 && FHost)
        FHost->InvalidateRect(Rect);
}

void TVaGraphicControl::ShowHint(const std::string& Text)
{
    if (FHost)
        FHost->ShowHint(Text);
}

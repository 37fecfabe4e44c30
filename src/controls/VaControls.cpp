#include "VaControls.h"

#include <utility>

TVaGraphicControl::TVaGraphicControl(TComponent* AOwner) : TComponent(AOwner) {}

TVaGraphicControl::~TVaGraphicControl() = default;

void TVaGraphicControl::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TVaGraphicControl::SetHost(std::unique_ptr<Host> Value)
{
    std::unique_ptr<Host> old;
    {
        std::lock_guard lock(FHostLock);
        old = std::exchange(FHost, std::move(Value));
    }
    Changed();
}

void TVaGraphicControl::SetSize(int AWidth, int AHeight)
{
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth.store(AWidth, std::memory_order_relaxed);
    FHeight.store(AHeight, std::memory_order_relaxed);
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
    std::lock_guard lock(FHostLock);
    if (FUpdateCount == 0 && FHost)
        FHost->Invalidate();
}

void TVaGraphicControl::Changed(const TVaRect& Rect)
{
    std::lock_guard lock(FHostLock);
    if (FUpdateCount == 0 && FHost)
        FHost->InvalidateRect(Rect);
}

void TVaGraphicControl::ShowHint(const std::string& Text)
{
    std::lock_guard lock(FHostLock);
    if (FHost)
        FHost->ShowHint(Text);
}

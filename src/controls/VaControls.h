#pragma once

#include "platform/core/Classes.h"

#include <memory>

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
        virtual void Invalidate() = 0;
    };

    explicit TVaGraphicControl(TComponent* AOwner);
    ~TVaGraphicControl() override;

    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const noexcept { return FUpdateCount; }

    void SetHost(std::unique_ptr<Host> Value);
    Host* GetHost() const noexcept { return FHost.get(); }

    // The notices a host passes on.
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void FontChanged() { Changed(); }
    virtual void TextChanged() { Changed(); }
    virtual void Paint() {}

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    // Repaints now, or at the end of the outermost update.
    void Changed();

private:
    int FUpdateCount = 0;
    std::unique_ptr<Host> FHost;
};

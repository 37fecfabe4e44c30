#pragma once

#include "controls/VaControls.h"
#include "platform/gui/Controls.h"

class GraphicControlWidget;

// Puts a graphic control on a form: paints it on a widget of its own, passes on the
// left button and asks it for tool tips. However often the control changes, it is
// painted at most ten times a second, and not at all while it does not change.
class GraphicControlView : public TControl {
public:
    explicit GraphicControlView(TComponent* AOwner);
    ~GraphicControlView() override;

    TVaGraphicControl* Control() const noexcept { return FControl; }
    void SetControl(TVaGraphicControl* Value);

    // How many times the control has been painted, for tests and traces.
    int PaintCount() const noexcept { return FPaintCount; }
    // Whether a change waits for its paint.
    bool FramePending() const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class GraphicControlWidget;
    // Runs a notice to the control; what it raises goes to the central handler.
    void Pass(const std::function<void(TVaGraphicControl&)>& Notice);

    GraphicControlWidget& View() const;

    TVaGraphicControl* FControl = nullptr;
    int FPaintCount = 0;
};

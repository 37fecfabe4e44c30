/*
 * Connects a Qt widget to TCustomControl. ControlWidget receives Qt's paint, key, mouse, wheel and
 * focus events, turns Qt modifiers and buttons into a TShiftState, and calls the control's virtual
 * hooks inside a guard that sends any exception to platform::HandleException. Repaints are
 * batched: UpdateRect and the caret add to a pending region, FramePacing decides how long it
 * waits, and either a single-shot timer or an immediate FlushFrame hands it to QWidget::update.
 * PaintEvent then runs Paint only when Invalidate asked for it, copies each rectangle through
 * PaintWindow and draws the caret on top. The widget and the control point at each other, and the
 * control's destructor unhooks itself so that later events find a null control.
 */
#include "CustomControl.h"

#include "platform/core/ExceptionHandler.h"

#include "Forms.h"
#include "KeyCharacters.h"
#include "Menus.h"
#include "VirtualKeys.h"

#include <QDialog>
#include <QPushButton>

#include <algorithm>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Copies each flag on its own. Keypad and meta modifiers and any other buttons are dropped, and
// key events pass no buttons, so their state carries only Shift, Alt and Ctrl.
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton)
{
    TShiftState shift;
    if (Modifiers & Qt::ShiftModifier)
        shift.Include(ssShift);
    if (Modifiers & Qt::AltModifier)
        shift.Include(ssAlt);
    if (Modifiers & Qt::ControlModifier)
        shift.Include(ssCtrl);
    if (Buttons & Qt::LeftButton)
        shift.Include(ssLeft);
    if (Buttons & Qt::RightButton)
        shift.Include(ssRight);
    if (Buttons & Qt::MiddleButton)
        shift.Include(ssMiddle);
    return shift;
}

// The keys that ask for the context menu: the Menu key and Shift+F10.
bool IsContextMenuKey(const QKeyEvent& Event)
{
    // The keypad flag is masked out so that a Menu key reported with it still matches. Any other
    // extra modifier fails the equality test, so Ctrl+Shift+F10 is not a menu key.
    const Qt::KeyboardModifiers modifiers = Event.modifiers() & ~Qt::KeypadModifier;
    return (Event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (Event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

// Every button other than right and middle, including side buttons and NoButton, is reported as
// mbLeft.
TMouseButton ButtonOf(Qt::MouseButton Button)
{
    switch (Button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

} // namespace

// The control's window: passes Qt's events to the control's hooks, each guarded so
// that an exception reaches the central handler instead of unwinding through Qt.
class ControlWidget : public QWidget {
public:
    ControlWidget()
    {
        // Opaque, with no system background: PaintEvent fills every rectangle of the region
        // itself, so Qt need not erase it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // The widget takes no focus until SetTabStop gives it TabFocus.
        setFocusPolicy(Qt::NoFocus);
    }
    void Attach(TCustomControl* Control) { FControl = Control; }

protected:
    bool event(QEvent* Event) override
    {
        // Dialog keys are sorted here, before QWidget::event, because QWidget::event uses Tab and
        // Backtab for focus moves before keyPressEvent would ever see them.
        if (FControl && Event->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(Event)))
            return true;
        // The desktop's own request from the keyboard (the Menu key on X11).
        if (FControl && Event->type() == QEvent::ContextMenu && FControl->PopupMenu() &&
            static_cast<QContextMenuEvent*>(Event)->reason() == QContextMenuEvent::Keyboard) {
            PopupFromKeyboard();
            return true;
        }
        return QWidget::event(Event);
    }

    void paintEvent(QPaintEvent* Event) override
    {
        QPainter painter(this);
        if (FControl)
            FControl->PaintEvent(painter, Event->region());
    }

    void keyPressEvent(QKeyEvent* Event) override
    {
        if (!FControl)
            return;
        // This is checked before KeyDown, so the Menu key or Shift+F10 opens the popup instead of
        // reaching the handlers. Without a popup menu they pass on as ordinary keys.
        if (FControl->PopupMenu() && IsContextMenuKey(*Event)) {
            PopupFromKeyboard();
            return;
        }
        Guard([&] {
            // The key goes by reference, so a handler may replace it or set it to 0. pressed keeps
            // the mapped value, so a key that VirtualKey maps to 0 still yields its characters,
            // while a key that a handler zeroed yields none.
            std::uint16_t key = VirtualKey(Event->key(), Event->modifiers());
            const std::uint16_t pressed = key;
            FControl->KeyDown(key, ShiftOf(Event->modifiers()));
            // A key that a handler took (set to 0) brings no character.
            if (pressed != 0 && key == 0)
                return;
            // One press can give no UTF-16 units or several, and each one goes to KeyPress
            // separately.
            for (char16_t ch : KeyCharacters(Event->key(), Event->modifiers(), Event->text()))
                FControl->KeyPress(ch);
        });
    }

    void keyReleaseEvent(QKeyEvent* Event) override
    {
        // Auto-repeat releases are skipped, so a held key gives repeated KeyDown and KeyPress
        // calls but only one KeyUp, at the real release.
        if (!FControl || Event->isAutoRepeat())
            return;
        Guard([&] {
            std::uint16_t key = VirtualKey(Event->key(), Event->modifiers());
            FControl->KeyUp(key, ShiftOf(Event->modifiers()));
        });
    }

    void mousePressEvent(QMouseEvent* Event) override
    {
        if (FControl)
            Guard([&] {
                // The position is rounded to whole widget pixels by toPoint.
                FControl->MouseDown(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()),
                                    Event->position().toPoint().x(), Event->position().toPoint().y());
            });
    }

    void mouseDoubleClickEvent(QMouseEvent* Event) override
    {
        if (!FControl)
            return;
        // Qt reports a double click as press, release, double-click, release. The double-click
        // arrives here as a second MouseDown carrying ssDouble, after OnDblClick for the left
        // button.
        TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
        shift.Include(ssDouble);
        Guard([&] {
            if (Event->button() == Qt::LeftButton && FControl->OnDblClick)
                FControl->OnDblClick(FControl);
            FControl->MouseDown(ButtonOf(Event->button()), shift, Event->position().toPoint().x(),
                                Event->position().toPoint().y());
        });
    }

    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        if (FControl)
            Guard([&] {
                FControl->MouseUp(ButtonOf(Event->button()), ShiftOf(Event->modifiers(), Event->buttons()),
                                  Event->position().toPoint().x(), Event->position().toPoint().y());
            });
    }

    void mouseMoveEvent(QMouseEvent* Event) override
    {
        if (FControl)
            Guard([&] {
                FControl->MouseMove(ShiftOf(Event->modifiers(), Event->buttons()), Event->position().toPoint().x(),
                                    Event->position().toPoint().y());
            });
    }

    void wheelEvent(QWheelEvent* Event) override
    {
        bool taken = false;
        if (FControl)
            Guard([&] {
                taken = FControl->DoMouseWheel(ShiftOf(Event->modifiers(), Event->buttons()), Event->angleDelta().y(),
                                               Event->position().toPoint().x(), Event->position().toPoint().y());
            });
        // An event the control did not take, or whose hook threw, is ignored so that Qt passes it
        // on to the parent widget.
        if (!taken)
            Event->ignore();
    }

    void focusInEvent(QFocusEvent* Event) override
    {
        QWidget::focusInEvent(Event);
        if (FControl)
            Guard([&] { FControl->WMSetFocus(); });
    }

    void focusOutEvent(QFocusEvent* Event) override
    {
        QWidget::focusOutEvent(Event);
        if (FControl)
            Guard([&] { FControl->WMKillFocus(); });
    }

private:
    // Once, however the desktop delivers the request: a menu already up stays as it is.
    void PopupFromKeyboard()
    {
        if (!FControl->PopupMenu()->Menu()->isVisible())
            Guard([&] { FControl->PopupMenuAt(FControl->ContextPopupPoint()); });
    }

    // Tab, the arrows, Enter and Escape belong to the window unless the control
    // claims them: Tab and the arrows move the focus, Enter and Escape go to a
    // dialog's default and cancel buttons.
    bool HandleDialogKey(QKeyEvent* Event)
    {
        // Ctrl and Alt combinations are never dialog keys; they go on to the control.
        if (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const unsigned code = FControl->WMGetDlgCode();
        switch (Event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Returning false hands Tab back to QWidget::event to move the focus.
            if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)))
                return false; // QWidget moves the focus
            // When the control wants Tab, it is delivered straight to keyPressEvent and true is
            // returned, so QWidget::event never moves the focus.
            keyPressEvent(Event);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS))
                return false;
            // Arrows the control does not want move the focus as Tab does: Right and Down go
            // forward, Left and Up go back.
            focusNextPrevChild(Event->key() == Qt::Key_Right || Event->key() == Qt::Key_Down);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            if (!(code & DLGC_WANTALLKEYS) && WindowWantsKey(Event->key())) {
                // Ignoring the event and returning true skips the control's handlers, and Qt then
                // passes the ignored key to the parent widgets, where the dialog acts on it.
                Event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    // Whether the window answers Enter or Escape itself: a form with a default or
    // cancel button, or a plain Qt dialog (Escape; Enter with a default button).
    bool WindowWantsKey(int Key)
    {
        // A control on a form goes by that form's buttons. Only a control without a form looks for
        // an enclosing QDialog.
        if (const TForm* form = GetParentForm(FControl))
            return form->WantsDialogKey(Key);
        auto* dialog = qobject_cast<QDialog*>(window());
        if (!dialog)
            return false;
        if (Key == Qt::Key_Escape)
            return true;
        // findChildren searches the whole tree under the dialog, so Enter counts when any push
        // button there is the default.
        const auto buttons = dialog->findChildren<QPushButton*>();
        return std::any_of(buttons.begin(), buttons.end(), [](const QPushButton* Button) { return Button->isDefault(); });
    }

    template <typename Work>
    void Guard(Work&& Handler)
    {
        try {
            Handler();
        } catch (...) {
            platform::HandleException(FControl);
        }
    }

    TCustomControl* FControl = nullptr;
};

// The caret repaints through UpdateRegion with Change false, so its blinking is paced but never
// counts as a change of the picture.
TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner, new ControlWidget), FCaret([this](const QRect& Rect) { UpdateRegion(Rect, false); })
{
    static_cast<ControlWidget*>(Widget())->Attach(this);
    FFrameTimer.setSingleShot(true);
    // When the single-shot timer fires, the pending region is flushed.
    QObject::connect(&FFrameTimer, &QTimer::timeout, [this] { FlushFrame(); });
    // FClock measures milliseconds from construction. FramePacing's starting times lie far in the
    // past, so the first frame is not held.
    FClock.start();
}

TCustomControl::~TCustomControl()
{
    // Once detached, every event handler of the widget does nothing.
    if (auto* widget = static_cast<ControlWidget*>(Widget()))
        widget->Attach(nullptr);
}

bool TCustomControl::Focused() const
{
    return Widget() && Widget()->hasFocus();
}

void TCustomControl::SetFocus()
{
    if (Widget())
        Widget()->setFocus(Qt::OtherFocusReason);
}

void TCustomControl::SetTabStop(bool Value)
{
    FTabStop = Value;
    if (Widget())
        Widget()->setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
}

void TCustomControl::Invalidate()
{
    // The flag makes the next PaintEvent call Paint. The whole rectangle is then requested as a
    // change.
    FPaintPending = true;
    if (Widget())
        UpdateRect(Widget()->rect());
}

void TCustomControl::UpdateRect(const QRect& Rect)
{
    UpdateRegion(Rect, true);
}

void TCustomControl::UpdateRegion(const QRect& Rect, bool Change)
{
    // For example, a caret update of 2x16 pixels at (10,0), arriving while (0,0,100,100) is being
    // painted, becomes empty and returns, because the caret is drawn at the end of that paint.
    QRegion region(Rect);
    // What the paint under way draws reaches the screen with it.
    if (FInPaint)
        region -= FPaintingRegion;
    if (region.isEmpty())
        return;
    // A frame handed to the window and not yet painted takes more at no cost.
    if (FFrameInFlight && Widget()) {
        // The request joins Qt's pending paint without going through pacing again.
        Widget()->update(region);
        return;
    }
    // Requests add up in FPendingRegion until FlushFrame.
    FPendingRegion += region;
    RequestFrame(Change);
}

void TCustomControl::RequestFrame(bool Change)
{
    // A change after a still spell shows at once, one in a stream waits for its frame.
    const int hold = FPacing.Hold(FClock.elapsed(), Change);
    // A hold of 0 flushes at once and cancels a running timer. Otherwise the timer is restarted
    // only when its remaining time differs, so repeated requests with the same due time do not
    // keep pushing it back. For example, with the last frame at 100 and no stream, a request at
    // 110 gets a hold of 15.
    if (hold <= 0) {
        FFrameTimer.stop();
        FlushFrame();
    } else if (!FFrameTimer.isActive() || FFrameTimer.remainingTime() != hold) {
        FFrameTimer.start(hold);
    }
}

void TCustomControl::FlushFrame()
{
    // The frame time is recorded even when the region is empty or the widget is gone, so the next
    // request is paced from this moment.
    FPacing.Framed(FClock.elapsed());
    if (!Widget())
        return;
    if (!FPendingRegion.isEmpty()) {
        Widget()->update(FPendingRegion);
        // Only a real update marks a frame in flight. PaintEvent clears the mark.
        FFrameInFlight = true;
    }
    FPendingRegion = QRegion();
}

void TCustomControl::PaintEvent(QPainter& Painter, const QRegion& Region)
{
    FInPaint = true;
    // Cleared at the start, so updates made during or after this paint go through pacing again.
    FFrameInFlight = false;
    FPaintingRegion = Region;
    try {
        if (FPaintPending) {
            // The flag is cleared before the call, so an exception from Paint does not leave it
            // set. An Invalidate made inside Paint sets it again.
            FPaintPending = false;
            Paint();
        }
    } catch (...) {
        platform::HandleException(this);
    }
    // PaintWindow runs once for each rectangle of the region, not once for its bounding box.
    for (const QRect& rect : Region)
        PaintWindow(Painter, rect);
    // The caret is drawn last, over the picture.
    FCaret.Paint(Painter);
    FInPaint = false;
    // A waiting frame stays: this paint may be for a grab or a render, not the screen.
    if (OnPainted)
        OnPainted(Region);
}

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(QPainter& Painter, const QRect& Rect)
{
    // Base behaviour: the rectangle becomes a plain fill in the control's Color.
    Painter.fillRect(Rect, ColorToQColor(Color()));
}

void TCustomControl::KeyDown(std::uint16_t& Key, TShiftState Shift)
{
    // OnKeyDown may replace the key or set it to 0. keyPressEvent then drops the characters of a
    // zeroed key.
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TCustomControl::KeyPress(char16_t& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TCustomControl::KeyUp(std::uint16_t& Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TCustomControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

bool TCustomControl::DoMouseWheel(TShiftState, int, int, int)
{
    // Returning false lets the wheel event go on to the parent.
    return false;
}

QPoint TCustomControl::ContextPopupPoint() const
{
    return {0, 0};
}

void TCustomControl::WMSetFocus()
{
    if (OnEnter)
        OnEnter(this);
}

void TCustomControl::WMKillFocus()
{
    if (OnExit)
        OnExit(this);
}

// Returning 0 claims none of the keys: Tab and the arrows move the focus, and Enter and Escape go
// to a window that answers them.
unsigned TCustomControl::WMGetDlgCode()
{
    return 0;
}

bool TCustomControl::CanResize(int& NewWidth, int& NewHeight)
{
    // Resizing is allowed unless OnCanResize clears the flag. The handler may also change the
    // sizes it is given.
    bool resize = true;
    if (OnCanResize)
        OnCanResize(this, NewWidth, NewHeight, resize);
    return resize;
}

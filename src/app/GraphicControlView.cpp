/*
 * Paints a graphic control on a Qt widget, merging its invalidations into at most one frame per
 * 100 ms. WidgetHost forwards the control's invalidations to RequestFrame from any thread. The
 * rectangles gather in a locked region, and only the first request since the last frame queues
 * ScheduleFrame onto the widget's thread. ScheduleFrame either shows the frame now or starts the
 * single-shot timer for the rest of the 100 ms. ShowFrame hands the gathered region to update(),
 * paintEvent draws through PainterCanvas, and input reaches the control through the view's Pass,
 * which does nothing without a control.
 */
#include "GraphicControlView.h"

#include "PainterCanvas.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace {

// The shortest time between two paints.
constexpr int frameMs = 100;

} // namespace

class GraphicControlWidget : public QWidget {
public:
    GraphicControlWidget()
    {
        FFrameTimer.setSingleShot(true);
        QObject::connect(&FFrameTimer, &QTimer::timeout, this, [this] { ShowFrame(); });
    }

    void Attach(GraphicControlView* View) { FView = View; }
    bool FramePending() const { return FRequested || FPaintDue; }

    // From any thread: a paint of Rect at the next frame time.
    void RequestFrame(const QRect& Rect)
    {
        {
            std::lock_guard lock(FDirtyLock);
            FDirty += Rect;
        }
        // Only the first request since the last ShowFrame queues ScheduleFrame; later ones just
        // add to the region.
        if (!FRequested.exchange(true))
            QMetaObject::invokeMethod(this, [this] { ScheduleFrame(); }, Qt::QueuedConnection);
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        FPaintDue = false;
        if (!FView || !FView->FControl)
            return;
        ++FView->FPaintCount;
        QPainter painter(this);
        PainterCanvas canvas(painter, Event->region());
        Pass([&](TVaGraphicControl& Control) { Control.Paint(canvas); });
    }
    void resizeEvent(QResizeEvent*) override
    {
        // Keeps the control's size equal to the widget's; SetControl sets it once when the control
        // is attached.
        if (FView && FView->FControl)
            FView->FControl->SetSize(width(), height());
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        const QPoint at = Event->position().toPoint();
        // Other buttons go on as the widget's own, the right one to the context menu.
        if (Event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(Event);
        Pass([at](TVaGraphicControl& Control) { Control.MouseDown(at.x(), at.y()); });
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        const QPoint at = Event->position().toPoint();
        if (Event->button() != Qt::LeftButton)
            return QWidget::mouseReleaseEvent(Event);
        Pass([at](TVaGraphicControl& Control) { Control.MouseUp(at.x(), at.y()); });
    }
    void enterEvent(QEnterEvent*) override
    {
        Pass([](TVaGraphicControl& Control) { Control.MouseEnter(); });
    }
    void leaveEvent(QEvent*) override
    {
        Pass([](TVaGraphicControl& Control) { Control.MouseLeave(); });
    }
    bool event(QEvent* Event) override
    {
        // Only tool-tip events are handled here. They count as handled whether or not text shows,
        // and an empty hint hides any tip already shown.
        if (Event->type() != QEvent::ToolTip)
            return QWidget::event(Event);
        const auto* help = static_cast<QHelpEvent*>(Event);
        const TVaGraphicControl* control = FView ? FView->FControl : nullptr;
        const std::string hint = control ? control->Hint(help->pos().x(), help->pos().y()) : std::string();
        if (hint.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(hint), this);
        return true;
    }

private:
    void Pass(const std::function<void(TVaGraphicControl&)>& Notice)
    {
        if (FView)
            FView->Pass(Notice);
    }
    void ScheduleFrame()
    {
        // If the last frame was 30 ms ago, the timer is set for 70 ms; with no frame yet, the time
        // counts as 100 ms and the frame shows at once. A timer already running will show the
        // frame when it expires.
        const qint64 since = FLastFrame.isValid() ? FLastFrame.elapsed() : frameMs;
        if (since >= frameMs)
            ShowFrame();
        else if (!FFrameTimer.isActive())
            FFrameTimer.start(static_cast<int>(frameMs - since));
    }
    void ShowFrame()
    {
        // Reset before the region is taken: a rectangle added after it asks anew.
        FRequested = false;
        QRegion dirty;
        {
            std::lock_guard lock(FDirtyLock);
            // The swap takes the region under the lock and leaves FDirty empty for later requests.
            dirty.swap(FDirty);
        }
        // Requests with only empty rectangles add nothing, so there is no update, FPaintDue stays
        // clear and no frame time is used.
        if (dirty.isEmpty())
            return;
        FPaintDue = true;
        FLastFrame.restart();
        update(dirty);
    }

    GraphicControlView* FView = nullptr;
    std::atomic<bool> FRequested{false};
    std::mutex FDirtyLock;
    QRegion FDirty;
    // A frame was shown for which no paint has come yet.
    bool FPaintDue = false;
    QElapsedTimer FLastFrame;
    QTimer FFrameTimer;
};

namespace {

class WidgetHost : public TVaGraphicControl::Host {
public:
    explicit WidgetHost(GraphicControlWidget& Widget) : FWidget(Widget) {}
    // All of it, whatever its size: the paint is clipped to the widget.
    void Invalidate() override { FWidget.RequestFrame(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)); }
    void InvalidateRect(const TVaRect& Rect) override
    {
        // TVaRect's left, top, width and height map straight onto QRect.
        FWidget.RequestFrame(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()));
    }
    void ShowHint(const std::string& Text) override
    {
        QToolTip::showText(QCursor::pos(), QString::fromStdString(Text), &FWidget);
    }

private:
    GraphicControlWidget& FWidget;
};

} // namespace

GraphicControlView::GraphicControlView(TComponent* AOwner) : TControl(AOwner, new GraphicControlWidget)
{
    View().Attach(this);
}

GraphicControlView::~GraphicControlView()
{
    // Detaching first resets the control's host and free notification; clearing the widget's
    // back-pointer then makes its later events do nothing.
    SetControl(nullptr);
    View().Attach(nullptr);
}

bool GraphicControlView::FramePending() const
{
    return View().FramePending();
}

GraphicControlWidget& GraphicControlView::View() const
{
    return *static_cast<GraphicControlWidget*>(Widget());
}

void GraphicControlView::SetControl(TVaGraphicControl* Value)
{
    // Setting the same control again must not reset its host.
    if (Value == FControl)
        return;
    if (FControl) {
        FControl->SetHost(nullptr);
        FControl->RemoveFreeNotification(this);
    }
    FControl = Value;
    if (!Value)
        return;
    // FreeNotification lets Notification clear FControl if the control is destroyed first. The
    // size is given before the host is.
    Value->FreeNotification(this);
    Value->SetSize(Width(), Height());
    Value->SetHost(std::make_unique<WidgetHost>(View()));
}

void GraphicControlView::Notification(TComponent* AComponent, TOperation Operation)
{
    // Only the removal of the attached control clears the pointer; its host is not reset here.
    if (Operation == opRemove && AComponent && AComponent == FControl)
        FControl = nullptr;
    TControl::Notification(AComponent, Operation);
}

void GraphicControlView::Pass(const std::function<void(TVaGraphicControl&)>& Notice)
{
    if (FControl)
        Guarded([&] { Notice(*FControl); });
}

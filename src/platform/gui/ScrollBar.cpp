/*
 * Wraps a QScrollBar so that user actions pass through OnScroll before they take effect. Qt's
 * actionTriggered signal is mapped to a scroll code, and DoScroll clamps the slider's proposed
 * position and offers it to the handler. The position the handler leaves is written back. Range
 * and position changes made by the code itself raise FInAction, which the signal handler checks so
 * that they are not taken as user actions. When AlignRight is set, a Watcher filter on the parent
 * calls Realign on every resize, which keeps the bar at the parent's right edge.
 */
#include "ScrollBar.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

// Keeps an aligned bar at its parent's edge as the parent changes size.
class TScrollBar::Watcher : public QObject {
public:
    explicit Watcher(TScrollBar* Bar) : FBar(Bar) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Resize)
            FBar->Realign();
        // The base filter returns false, so the parent still handles its own resize.
        return QObject::eventFilter(Watched, Event);
    }

private:
    TScrollBar* FBar;
};

namespace {

QScrollBar* Bar(QWidget* Widget)
{
    return static_cast<QScrollBar*>(Widget);
}

TScrollCode CodeOf(int Action)
{
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd: return scLineDown;
    case QAbstractSlider::SliderSingleStepSub: return scLineUp;
    case QAbstractSlider::SliderPageStepAdd: return scPageDown;
    case QAbstractSlider::SliderPageStepSub: return scPageUp;
    case QAbstractSlider::SliderToMinimum: return scTop;
    case QAbstractSlider::SliderToMaximum: return scBottom;
    // SliderMove (a drag) and any other action are reported as scTrack.
    default: return scTrack;
    }
}

} // namespace

TScrollBar::TScrollBar(TComponent* AOwner)
    : TWinControl(AOwner, new QScrollBar(Qt::Horizontal)), FWatcher(std::make_unique<Watcher>(this))
{
    QScrollBar* bar = Bar(Widget());
    bar->setFocusPolicy(Qt::NoFocus);
    ApplyRange();
    QObject::connect(bar, &QAbstractSlider::actionTriggered, [this](int Action) {
        // FInAction is set only around SetPosition and ApplyRange, so changes made by the code are
        // never offered to OnScroll.
        if (FInAction || Action == QAbstractSlider::SliderNoAction)
            return;
        QScrollBar* widget = Bar(Widget());
        // Qt has moved the slider already; the handler gets that as its proposal.
        Guarded([&] { widget->setSliderPosition(DoScroll(CodeOf(Action), widget->sliderPosition())); });
    });
}

// Qt forgets an event filter that is destroyed.
TScrollBar::~TScrollBar() = default;

void TScrollBar::SetKind(TScrollBarKind Value)
{
    FKind = Value;
    Bar(Widget())->setOrientation(Value == sbVertical ? Qt::Vertical : Qt::Horizontal);
    // Orientation changes the bar's size hint, and with it the width taken at the right edge.
    Realign();
}

void TScrollBar::SetMin(int Value)
{
    FMin = Value;
    ApplyRange();
}

void TScrollBar::SetMax(int Value)
{
    FMax = Value;
    ApplyRange();
}

void TScrollBar::SetPageSize(int Value)
{
    FPageSize = Value;
    ApplyRange();
}

void TScrollBar::SetLargeChange(int Value)
{
    FLargeChange = Value;
    // The widget gets a step of at least 1, but Scroll uses FLargeChange as stored.
    Bar(Widget())->setPageStep(std::max(1, Value));
}

void TScrollBar::SetSmallChange(int Value)
{
    FSmallChange = Value;
    Bar(Widget())->setSingleStep(std::max(1, Value));
}

int TScrollBar::Position() const
{
    return Bar(Widget())->value();
}

void TScrollBar::SetPosition(int Value)
{
    FInAction = true;
    Bar(Widget())->setValue(Value);
    FInAction = false;
}

void TScrollBar::ApplyRange()
{
    // Qt's maximum is the last position at which a full page fits. With Min 0, Max 100 and
    // PageSize 10 it is 100 - 9 = 91; with PageSize 0 it is 100. With Max 5 and PageSize 20 it
    // would be -14, so it is raised to Min.
    const int highest = std::max(FMin, FMax - (FPageSize > 0 ? FPageSize - 1 : 0));
    FInAction = true;
    Bar(Widget())->setRange(FMin, highest);
    FInAction = false;
}

int TScrollBar::DoScroll(TScrollCode Code, int Proposed)
{
    // Taking the larger of FMin and FMax keeps clamp's lower bound at or below its upper bound
    // when Max is less than Min. The widget's own range from ApplyRange bounds the result again
    // when it is set.
    int position = std::clamp(Proposed, FMin, std::max(FMin, FMax));
    if (OnScroll)
        OnScroll(this, Code, position);
    return position;
}

void TScrollBar::Scroll(TScrollCode Code)
{
    // scPosition, scTrack and scEndScroll keep the current position and only pass it through
    // OnScroll.
    int proposed = Position();
    switch (Code) {
    case scLineUp: proposed -= FSmallChange; break;
    case scLineDown: proposed += FSmallChange; break;
    case scPageUp: proposed -= FLargeChange; break;
    case scPageDown: proposed += FLargeChange; break;
    case scTop: proposed = FMin; break;
    case scBottom: proposed = FMax; break;
    default: break;
    }
    SetPosition(DoScroll(Code, proposed));
}

void TScrollBar::SetAlignRight(bool Value)
{
    FAlignRight = Value;
    // The watcher goes on the parent that exists at this call; Realign itself does nothing while
    // AlignRight is off.
    if (Parent() && Parent()->Widget())
        Parent()->Widget()->installEventFilter(FWatcher.get());
    Realign();
}

int TScrollBar::BarWidth() const
{
    return Bar(Widget())->sizeHint().width();
}

void TScrollBar::Realign()
{
    if (!FAlignRight || !Parent() || !Parent()->Widget())
        return;
    const QWidget* parent = Parent()->Widget();
    const int width = BarWidth();
    // The bar fills the parent's height at its right edge. For a 400 by 300 parent and a bar width
    // of 17, the bounds are (383, 0, 17, 300).
    SetBounds(parent->width() - width, 0, width, parent->height());
}

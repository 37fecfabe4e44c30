/*
 * Keeps a QLabel sign on the terminal's widget in step with the view. Kind reads the held and
 * paused state, and ViewChanged shows a change of kind at once but sends count updates through
 * FCounts. Refresh sets the text, size and position. An event filter on the terminal widget moves
 * the sign again when the widget is resized.
 */
#include "ScrollBackSign.h"

#include "terminal/VaTerminal.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>

namespace {

constexpr int RefreshMilliseconds = 100;
// Between the sign and the text area's edges, in pixels.
constexpr int Inset = 4;

QString Lines(int Count, const char* Noun)
{
    // Adds the plural s for any count but one: 1 gives "1 line", 3 gives "3 lines".
    return QString("%1 %2%3").arg(Count).arg(Noun).arg(Count == 1 ? "" : "s");
}

} // namespace

QString ScrollBackSignText(bool Paused, int Count)
{
    if (Paused)
        return Count > 0 ? "Paused: " + Lines(Count, "line") + " waiting" : QString("Paused");
    return Count > 0 ? Lines(Count, "new line") + " below" : QString("Scrolled back");
}

ScrollBackSign::ScrollBackSign(TVaTerminal& Terminal)
    : QLabel(Terminal.Widget()), FTerminal(Terminal), FCounts(RefreshMilliseconds, [this] { Refresh(); })
{
    setMargin(3);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 214, 102));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
    hide();
    Terminal.Widget()->installEventFilter(this);
}

int ScrollBackSign::Kind() const
{
    // 0 is hidden, 1 is scrolled back, 2 is paused; paused counts only while the view is held.
    return FTerminal.ViewHeld() ? (FTerminal.Paused() ? 2 : 1) : 0;
}

void ScrollBackSign::ViewChanged()
{
    if (Kind() != FShownKind) {
        Refresh();
        return;
    }
    // The kind is the same and shown, so only the count can differ, and it goes through the
    // limiter.
    if (FShownKind != 0)
        FCounts.Request();
}

void ScrollBackSign::Refresh()
{
    FShownKind = Kind();
    if (FShownKind == 0) {
        hide();
        return;
    }
    const bool paused = FShownKind == 2;
    setText(ScrollBackSignText(paused, FTerminal.LinesBelow()));
    setToolTip(paused ? "Click or press Pause to resume" : "Click, press Shift+End or type to show the newest lines");
    adjustSize();
    Place();
    show();
    raise();
}

void ScrollBackSign::Place()
{
    // Places the sign at the bottom right, Inset pixels in. It relies on adjustSize having run
    // first so that width and height are current.
    move(FTerminal.TextWidth() - width() - Inset, FTerminal.TextHeight() - height() - Inset);
}

void ScrollBackSign::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(Event);
    if (FTerminal.Paused())
        FTerminal.SetPaused(false);
    else
        FTerminal.SetViewOffset(0);
    Refresh();
}

bool ScrollBackSign::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize && !isHidden())
        Place();
    return QLabel::eventFilter(Watched, Event);
}

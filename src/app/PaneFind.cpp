/*
 * Keeps a find bar below the terminal pane as a sibling widget, hidden until Open. Opening raises
 * the bottom margin through PaneGrowth so the window grows rather than the pane shrinking, and
 * closing restores the margin saved at construction. The bar's callbacks drive the terminal's
 * search, and the terminal's find-change callback updates the bar's count; an event filter on the
 * pane places the bar again whenever the pane moves or resizes.
 */
#include "PaneFind.h"

#include "PaneGrowth.h"
#include "terminal/VaTerminal.h"

#include <QEvent>

namespace {

// Between the pane and the bar.
constexpr int Gap = 4;

} // namespace

// The margin read here is taken as the room below the pane while the bar is closed.
PaneFind::PaneFind(TVaTerminal& Terminal, PaneGrowth& Growth)
    : FTerminal(Terminal), FGrowth(Growth), FBar(new views::FindBar(Terminal.Widget()->parentWidget())),
      FClosedMargin(Growth.BottomMargin())
{
    FBar->hide();
    FBar->OnSearch = [this](const QString& Text, bool MatchCase) { Search(Text, MatchCase); };
    FBar->OnStep = [this](bool Older) { Step(Older); };
    FBar->OnClose = [this] { Closed(); };
    FTerminal.OnFindChange = [this](TObject*) { ShowCount(); };
    // The pane is watched so the bar follows it.
    FTerminal.Widget()->installEventFilter(this);
}

void PaneFind::Open()
{
    if (FBar->isHidden()) {
        // Only a hidden bar adds its room: a closed margin of 8 and a bar 30 high give 8 + 4 + 30
        // = 42.
        FGrowth.SetBottomMargin(FClosedMargin + Gap + FBar->sizeHint().height());
        Place();
        // What the field holds from the last time is searched again.
        FBar->SearchAgain();
    }
    FBar->Open();
}

void PaneFind::Closed()
{
    // The search ends and the margin shrinks back before the pane takes the focus.
    FTerminal.EndFind();
    FGrowth.SetBottomMargin(FClosedMargin);
    FTerminal.SetFocus();
}

void PaneFind::Search(const QString& Text, bool MatchCase)
{
    // An empty field ends the search rather than searching for nothing.
    if (Text.isEmpty()) {
        FTerminal.EndFind();
        return;
    }
    FTerminal.Find(Text.toStdU16String(), MatchCase);
    ShowCount();
}

void PaneFind::Step(bool Older)
{
    const bool wrapped = FTerminal.FindNext(Older);
    // Stepping older past the oldest match wraps to the newest, and the other way round.
    ShowCount(!wrapped ? QString()
              : Older  ? QStringLiteral("wrapped to the newest")
                       : QStringLiteral("wrapped to the oldest"));
}

void PaneFind::ShowCount(const QString& Note)
{
    // Without a search running the bar's count is left as it is.
    if (FTerminal.Finding())
        FBar->ShowCount(FTerminal.FindCurrent(), FTerminal.FindCount(), Note);
}

void PaneFind::Place()
{
    const QRect pane = FTerminal.Widget()->geometry();
    // QRect::bottom is the last pixel row, so the bar starts one row further down, plus Gap.
    FBar->setGeometry(pane.left(), pane.bottom() + 1 + Gap, pane.width(), FBar->sizeHint().height());
}

bool PaneFind::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FTerminal.Widget() && (Event->type() == QEvent::Resize || Event->type() == QEvent::Move))
        Place();
    // The base call lets every event through; the filter only watches.
    return QObject::eventFilter(Watched, Event);
}

/*
 * Fits a terminal pane's columns and rows to its window: Fit divides the room left after the
 * pane's offset, the scroll bar and the margins by the cell size, never going below the cells the
 * pane had at construction. An event filter refits on each resize of the window, and
 * SetBottomMargin changes the window's height by the same amount so the pane keeps its rows.
 */
#include "PaneGrowth.h"

#include "platform/gui/Forms.h"
#include "terminal/VaTerminal.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

PaneGrowth::PaneGrowth(TForm& Form, TVaTerminal& Terminal, int RightMargin, int BottomMargin)
    : FForm(Form), FTerminal(Terminal), FRightMargin(RightMargin), FBottomMargin(BottomMargin),
      FMinColumns(Terminal.Columns()), FMinRows(Terminal.Rows())
{
    const QSize minimum = MinimumClientSize();
    Form.Widget()->setMinimumSize(minimum);
    // The window is only ever grown here, to at least the smallest size.
    Form.SetClientSize(std::max(Form.ClientWidth(), minimum.width()), std::max(Form.ClientHeight(), minimum.height()));
    Form.Widget()->installEventFilter(this);
    Fit();
}

QSize PaneGrowth::MinimumClientSize() const
{
    // With left 8, 80 columns of 9 px, a 16 px scroll bar and a right margin of 8, the width is 8
    // + 720 + 16 + 8 = 752.
    return {FTerminal.Left() + FMinColumns * FTerminal.CharWidth() + Beside() + FRightMargin,
            FTerminal.Top() + FMinRows * FTerminal.LineHeight() + FBottomMargin};
}

void PaneGrowth::SetBottomMargin(int Value)
{
    const bool grows = Value > FBottomMargin;
    // The height moves by the margin's difference: 600 + 42 − 8 = 634.
    const int height = FForm.ClientHeight() + Value - FBottomMargin;
    FBottomMargin = Value;
    const QSize minimum = MinimumClientSize();
    // The size and the smallest size change in the order that keeps one within the other.
    if (!grows)
        FForm.Widget()->setMinimumSize(minimum);
    FForm.SetClientSize(FForm.ClientWidth(), std::max(height, minimum.height()));
    if (grows)
        FForm.Widget()->setMinimumSize(minimum);
    Fit();
}

int PaneGrowth::Beside() const
{
    // Measured from the pane's current width, so anything not made of cells counts.
    return FTerminal.Width() - FTerminal.Columns() * FTerminal.CharWidth();
}

bool PaneGrowth::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FForm.Widget() && Event->type() == QEvent::Resize)
        Fit();
    return QObject::eventFilter(Watched, Event);
}

void PaneGrowth::Fit()
{
    const int width = FForm.ClientWidth() - FTerminal.Left() - FRightMargin - Beside();
    const int height = FForm.ClientHeight() - FTerminal.Top() - FBottomMargin;
    // Integer division drops a part cell: 725 px at 9 px per column gives 80 columns.
    FTerminal.SetColumns(std::max(FMinColumns, width / FTerminal.CharWidth()));
    FTerminal.SetRows(std::max(FMinRows, height / FTerminal.LineHeight()));
}

#pragma once

#include <QObject>

class TForm;
class TVaTerminal;

// Gives a terminal pane the room its window gains, in whole cells: more columns and
// rows as the window grows, never fewer than the pane has when the growth begins, and
// that is also the window's smallest size. The pane keeps its left and top edges and
// its margins to the window's right and bottom edges.
class PaneGrowth : public QObject {
public:
    PaneGrowth(TForm& Form, TVaTerminal& Terminal, int RightMargin, int BottomMargin);

    // The window's client size at which the pane has its fewest cells.
    QSize MinimumClientSize() const;
    int BottomMargin() const noexcept { return FBottomMargin; }
    // A new room below the pane: the window grows or shrinks by the difference, so
    // that the pane keeps its cells.
    void SetBottomMargin(int Value);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Fit();
    // What the pane adds beside its cells: the scroll bar.
    int Beside() const;

    TForm& FForm;
    TVaTerminal& FTerminal;
    int FRightMargin;
    int FBottomMargin;
    int FMinColumns;
    int FMinRows;
};

#pragma once

#include "views/FindBar.h"

#include <QObject>

class PaneGrowth;
class TVaTerminal;

// The find bar under the main window's pane: it opens with the window grown by its
// height, so that the pane keeps its cells, follows the pane's size, and carries the
// search between the bar and the pane. Closing it gives the pane the focus back.
class PaneFind : public QObject {
public:
    PaneFind(TVaTerminal& Terminal, PaneGrowth& Growth);

    void Open();
    views::FindBar& Bar() noexcept { return *FBar; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Closed();
    void Search(const QString& Text, bool MatchCase);
    void Step(bool Older);
    void ShowCount(const QString& Note = {});
    void Place();

    TVaTerminal& FTerminal;
    PaneGrowth& FGrowth;
    views::FindBar* FBar;
    // The room below the pane while the bar is closed.
    int FClosedMargin;
};

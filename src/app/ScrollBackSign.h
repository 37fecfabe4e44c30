#pragma once

#include "RefreshLimit.h"

#include <QLabel>
#include <QString>

class TVaTerminal;

// What the sign over a held view says: that it is paused and how many lines wait, or
// how many lines have arrived below a view scrolled back.
QString ScrollBackSignText(bool Paused, int Lines);

// A small sign over the bottom right corner of a terminal pane while its view is held
// (scrolled back with AnchorView, or paused). A click on it shows the newest lines,
// ending a pause. The pane's owner calls ViewChanged from the terminal's OnViewChange.
class ScrollBackSign : public QLabel {
public:
    explicit ScrollBackSign(TVaTerminal& Terminal);

    // The view changed: the sign comes, goes or changes its kind at once; a count
    // that grows while data stream shows at most ten times a second, and no timer runs
    // while nothing changes.
    void ViewChanged();
    // Shows the view's present state at once.
    void Refresh();
    // Whether a new count is being held back.
    bool Holding() const { return FCounts.Holding(); }

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Shown, and paused: what a change must show at once.
    int Kind() const;
    void Place();

    TVaTerminal& FTerminal;
    RefreshLimit FCounts;
    int FShownKind = 0;
};

// Find in the pane: its context-menu entry, its shortcut anywhere in the window, and
// the bar under the pane.
#include "Unit1.h"

#include <QAction>
#include <QMenu>

void TForm1::CreateFind()
{
    Find1 = AddPaneMenuItem("Find1", "&Find\u2026", &TForm1::Find1Click);
    Find1->SetShortCut(ShortCut('F', TShiftState().Include(ssCtrl).Include(ssShift)));
    // With the view's other entries, after "Pause".
    QMenu* menu = PopupMenu1->Menu();
    const QList<QAction*> actions = menu->actions();
    const qsizetype pause = actions.indexOf(Pause1->Action());
    menu->removeAction(Find1->Action());
    menu->insertAction(actions.value(pause + 1), Find1->Action());
    // The pane's keys without Ctrl+Shift still go to the device; this one is the window's.
    Widget()->addAction(Find1->Action());
    FPaneFind = std::make_unique<PaneFind>(*VaTerminal1, *FPaneGrowth);
}

void TForm1::Find1Click(TObject*)
{
    FPaneFind->Open();
}

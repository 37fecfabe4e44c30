// The terminal pane's context menu entries for the clipboard: copy the selection,
// paste, select all. They come first in the menu; the pane answers their keys.
#include "Unit1.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

void TForm1::CreateClipboardMenu()
{
    const TShiftState ctrlShift = TShiftState().Include(ssCtrl).Include(ssShift);
    // "&Close port" has the C.
    Copy1 = AddPaneMenuItem("Copy1", "Cop&y", &TForm1::Copy1Click);
    Copy1->SetShortCut(ShortCut('C', ctrlShift));
    Paste1 = AddPaneMenuItem("Paste1", "&Paste", &TForm1::Paste1Click);
    Paste1->SetShortCut(ShortCut('V', ctrlShift));
    SelectAll1 = AddPaneMenuItem("SelectAll1", "Select &all", &TForm1::SelectAll1Click);
    QMenu* menu = PopupMenu1->Menu();
    QAction* first = menu->actions().value(0);
    menu->insertActions(first, {Copy1->Action(), Paste1->Action(), SelectAll1->Action()});
    menu->insertSeparator(first);
}

void TForm1::UpdateClipboardItems()
{
    Copy1->SetEnabled(VaTerminal1->HasSelection());
    Paste1->SetEnabled(!QGuiApplication::clipboard()->text().isEmpty());
}

void TForm1::Copy1Click(TObject*)
{
    VaTerminal1->CopySelection();
}

void TForm1::Paste1Click(TObject*)
{
    VaTerminal1->Paste();
}

void TForm1::SelectAll1Click(TObject*)
{
    VaTerminal1->SelectAll();
}

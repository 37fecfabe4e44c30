// The line panel in the free part of the left column, and its context menu.
#include "Unit1.h"

void TForm1::CreateLinePanel()
{
    // The view set up below displays this panel and carries its context menu.
    LinePanel1 = new TVaLinePanel(this);
    LinePanel1->SetName("LinePanel1");

    LinePanelMenu1 = new TPopupMenu(this);
    LinePanelMenu1->SetName("LinePanelMenu1");
    ResetCounters1 = new TMenuItem(LinePanelMenu1);
    ResetCounters1->SetName("ResetCounters1");
    ResetCounters1->SetCaption("Reset counters");
    // The click resets the panel's counters through ResetCounters1Click.
    ResetCounters1->OnClick = [this](TObject* Sender) { ResetCounters1Click(Sender); };

    LinePanelView1 = new GraphicControlView(this);
    LinePanelView1->SetName("LinePanelView1");
    LinePanelView1->SetParent(this);
    // Left 8, top 175, 137 wide and 100 high, on the form.
    LinePanelView1->SetBounds(8, 175, 137, 100);
    LinePanelView1->SetControl(LinePanel1);
    // The menu is set on the view that hosts the panel, not on the panel itself.
    LinePanelView1->SetPopupMenu(LinePanelMenu1);
}

void TForm1::ResetCounters1Click(TObject*)
{
    LinePanel1->ResetCounters();
}

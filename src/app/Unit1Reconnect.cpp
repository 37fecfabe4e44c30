// Reopening the port when its device comes back: the context menu's switch, the
// title while the device is gone, and keys typed meanwhile.
#include "Unit1.h"

#include "platform/gui/Application.h"

void TForm1::CreateReconnectItem()
{
    ReconnectAutomatically1 = new TMenuItem(PopupMenu1);
    ReconnectAutomatically1->SetName("ReconnectAutomatically1");
    ReconnectAutomatically1->SetCaption("&Reconnect automatically");
    ReconnectAutomatically1->SetAutoCheck(true);
    ReconnectAutomatically1->SetChecked(true);
    ReconnectAutomatically1->OnClick = [this](TObject* Sender) { ReconnectAutomatically1Click(Sender); };
}

void TForm1::StartPortKeeper()
{
    FPortKeeper = std::make_unique<PortKeeper>(*VaComm1);
    FPortKeeper->OnStateChanged = [this](PortKeeper::State State) { PortStateChanged(State); };
    VaTerminal1->OnKeyPress = [this](TObject* Sender, char16_t& Key) { VaTerminal1KeyPress(Sender, Key); };
}

void TForm1::ReconnectAutomatically1Click(TObject*)
{
    FPortKeeper->SetReconnecting(ReconnectAutomatically1->Checked());
    if (FSettings)
        FSettings->WriteReconnect(ReconnectAutomatically1->Checked());
}

void TForm1::VaTerminal1KeyPress(TObject*, char16_t& Key)
{
    // Nothing can take it: say so, rather than let it go nowhere.
    if (FPortKeeper->CurrentState() != PortKeeper::State::Gone)
        return;
    MessageBeep(MB_OK);
    Key = 0;
}

void TForm1::PortStateChanged(PortKeeper::State State)
{
    RecordPortState(State);
    FCaptureStatus->SetPortNote(State == PortKeeper::State::Gone ? FPortKeeper->GoneName() + " \u2014 device gone"
                                                                 : "");
}

// The terminal pane's context menu: capture to a file, stop it, clear the screen, pause
// and resume the view. Every entry has an accelerator.
#include "Unit1.h"

#include <algorithm>

void TForm1::CreateContextMenu()
{
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    PopupMenu1->OnPopup = [this](TObject* Sender) { PopupMenu1Popup(Sender); };

    CaptureToFile1 = AddPaneMenuItem("CaptureToFile1", "Cap&ture to file\u2026", &TForm1::CaptureToFile1Click);
    StopCapture1 = AddPaneMenuItem("StopCapture1", "&Stop capture", &TForm1::StopCapture1Click);
    ClearScreen1 = AddPaneMenuItem("ClearScreen1", "C&lear screen", &TForm1::ClearScreen1Click);
    Pause1 = AddPaneMenuItem("Pause1", "Pa&use", &TForm1::Pause1Click);
    Pause1->SetShortCut(ShortCut(VK_PAUSE, {}));

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->SetTitle("Capture to file");
    SaveDialog1->SetCheckBoxCaption("Append to an existing file");
}

TMenuItem* TForm1::AddPaneMenuItem(const char* Name, const char* Caption, void (TForm1::*Click)(TObject*))
{
    auto* item = new TMenuItem(PopupMenu1);
    item->SetName(Name);
    item->SetCaption(Caption);
    item->OnClick = [this, Click](TObject* Sender) { (this->*Click)(Sender); };
    return item;
}

void TForm1::PopupMenu1Popup(TObject*)
{
    StopCapture1->SetEnabled(VaTerminal1->Capture());
    StopRecording1->SetEnabled(FRecording->Recording());
    Pause1->SetCaption(VaTerminal1->Paused() ? "Res&ume" : "Pa&use");
    // Also while the port waits for its device: closing ends the wait.
    ClosePort1->SetEnabled(FPortKeeper->CurrentState() != PortKeeper::State::Closed);
    UpdateClipboardItems();
}

void TForm1::CaptureToFile1Click(TObject*)
{
    SaveDialog1->SetFileName(VaTerminal1->CaptureFile());
    SaveDialog1->SetChecked(VaTerminal1->CaptureAppend());
    if (!SaveDialog1->Execute())
        return;
    StartCapture(SaveDialog1->FileName(), SaveDialog1->Checked());
}

void TForm1::StartCapture(const std::string& File, bool Append)
{
    // As a stored form loads them: the mode first, capture on without a name, then the
    // name, which opens the file and says at once why it cannot.
    RefuseCaptureIntoRecording(File);
    const bool wasCapturing = VaTerminal1->Capture();
    VaTerminal1->SetCapture(false);
    VaTerminal1->SetCaptureAppend(Append);
    VaTerminal1->SetCaptureFile("");
    VaTerminal1->SetCapture(true);
    try {
        VaTerminal1->SetCaptureFile(File);
    } catch (...) {
        // Off, with the name kept for the next try.
        VaTerminal1->SetCapture(false);
        VaTerminal1->SetCaptureFile(File);
        FCaptureStatus->Refresh();
        RecordCaptureChange(wasCapturing);
        throw;
    }
    FCaptureStatus->Refresh();
    RecordCaptureChange(wasCapturing);
}

void TForm1::StopCapture1Click(TObject*)
{
    const bool wasCapturing = VaTerminal1->Capture();
    VaTerminal1->SetCapture(false);
    FCaptureStatus->Refresh();
    RecordCaptureChange(wasCapturing);
}

void TForm1::ClearScreen1Click(TObject*)
{
    VaTerminal1->Clear();
}

void TForm1::Pause1Click(TObject*)
{
    VaTerminal1->SetPaused(!VaTerminal1->Paused());
}

void TForm1::VaTerminal1DataReceived(TObject*, PVaData Data, int Count)
{
    FCaptureStatus->DataArrived();
    FRecording->Received(std::string_view(Data, static_cast<std::size_t>(std::max(Count, 0))));
    FNmea->DataReceived(Data, Count);
}

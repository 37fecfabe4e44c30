// The terminal pane's context menu: capture to a file, stop it, clear the screen.
#include "Unit1.h"

void TForm1::CreateContextMenu()
{
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    PopupMenu1->OnPopup = [this](TObject* Sender) { PopupMenu1Popup(Sender); };

    CaptureToFile1 = new TMenuItem(PopupMenu1);
    CaptureToFile1->SetName("CaptureToFile1");
    CaptureToFile1->SetCaption("Capture to file\u2026");
    CaptureToFile1->OnClick = [this](TObject* Sender) { CaptureToFile1Click(Sender); };

    StopCapture1 = new TMenuItem(PopupMenu1);
    StopCapture1->SetName("StopCapture1");
    StopCapture1->SetCaption("Stop capture");
    StopCapture1->OnClick = [this](TObject* Sender) { StopCapture1Click(Sender); };

    ClearScreen1 = new TMenuItem(PopupMenu1);
    ClearScreen1->SetName("ClearScreen1");
    ClearScreen1->SetCaption("Clear screen");
    ClearScreen1->OnClick = [this](TObject* Sender) { ClearScreen1Click(Sender); };

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->SetTitle("Capture to file");
    SaveDialog1->SetCheckBoxCaption("Append to an existing file");
}

void TForm1::PopupMenu1Popup(TObject*)
{
    StopCapture1->SetEnabled(VaTerminal1->Capture());
}

void TForm1::CaptureToFile1Click(TObject*)
{
    SaveDialog1->SetFileName(VaTerminal1->CaptureFile());
    SaveDialog1->SetChecked(VaTerminal1->CaptureAppend());
    if (!SaveDialog1->Execute())
        return;
    // As a stored form loads them: the mode first, capture on without a name, then the
    // name, which opens the file and says at once why it cannot.
    VaTerminal1->SetCapture(false);
    VaTerminal1->SetCaptureAppend(SaveDialog1->Checked());
    VaTerminal1->SetCaptureFile("");
    VaTerminal1->SetCapture(true);
    try {
        VaTerminal1->SetCaptureFile(SaveDialog1->FileName());
    } catch (...) {
        VaTerminal1->SetCapture(false);
        FCaptureStatus->Refresh();
        throw;
    }
    FCaptureStatus->Refresh();
}

void TForm1::StopCapture1Click(TObject*)
{
    VaTerminal1->SetCapture(false);
    FCaptureStatus->Refresh();
}

void TForm1::ClearScreen1Click(TObject*)
{
    VaTerminal1->Clear();
}

void TForm1::VaTerminal1DataReceived(TObject*, PVaData, int)
{
    FCaptureStatus->DataArrived();
}

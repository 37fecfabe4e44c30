#pragma once

#include "CaptureStatus.h"
#include "PaneGrowth.h"
#include "comm/VaComm.h"
#include "dialogs/VaConfigDialog.h"
#include "terminal/VaTerminal.h"
#include "terminal/VaTerminalEmulation.h"
#include "views/ScrollBackSign.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/SaveDialog.h"

#include <memory>

// The main window: heading, logo, maker's notice, the "COM Select" button, the
// terminal pane, the serial port and its configuration dialog.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;

    TVaComm* VaComm1 = nullptr;
    TVaTerminal* VaTerminal1 = nullptr;
    TVaTTYEmulation* VaTTYEmulation1 = nullptr;
    TVaConfigDialog* VaConfigDialog1 = nullptr;
    TButton* Button1 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    // The terminal pane's context menu and its file chooser.
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* CaptureToFile1 = nullptr;
    TMenuItem* StopCapture1 = nullptr;
    TMenuItem* ClearScreen1 = nullptr;
    TMenuItem* Pause1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

    // "COM Select": close the port, let the user choose its settings, open it again.
    void Button1Click(TObject* Sender);

    // The context menu (Unit1Capture.cpp).
    void PopupMenu1Popup(TObject* Sender);
    void CaptureToFile1Click(TObject* Sender);
    void StopCapture1Click(TObject* Sender);
    void ClearScreen1Click(TObject* Sender);
    void Pause1Click(TObject* Sender);
    void VaTerminal1DataReceived(TObject* Sender, PVaData Data, int Count);

    // The sign over the pane while its view is held; the pane owns it.
    ScrollBackSign* ScrollBackSign1 = nullptr;

private:
    void CreateContextMenu();
    // Scroll-back, pause and growth with the window, beyond the stored description.
    void CreatePaneView();

    std::unique_ptr<CaptureStatus> FCaptureStatus;
    std::unique_ptr<PaneGrowth> FPaneGrowth;
};

extern TForm1* Form1;

#pragma once

#include "CaptureStatus.h"
#include "GraphicControlView.h"
#include "NmeaTools.h"
#include "PaneFind.h"
#include "PaneGrowth.h"
#include "PortControl.h"
#include "PortKeeper.h"
#include "ScrollBackSign.h"
#include "SessionRecording.h"
#include "SettingsFile.h"
#include "comm/VaComm.h"
#include "comm/VaLinePanel.h"
#include "dialogs/VaConfigDialog.h"
#include "terminal/VaTerminal.h"
#include "terminal/VaTerminalEmulation.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/SaveDialog.h"

#include <memory>
#include <string>

struct CommandLine;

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
    TMenuItem* ClosePort1 = nullptr;
    // Checkable: whether the remembered port opens at start.
    TMenuItem* OpenAtStart1 = nullptr;
    TMenuItem* ReconnectAutomatically1 = nullptr;
    TMenuItem* Pause1 = nullptr;
    TMenuItem* Find1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;
    // The session recording's entries and file chooser (Unit1Session.cpp).
    TMenuItem* RecordSession1 = nullptr;
    TMenuItem* StopRecording1 = nullptr;
    TSaveDialog* SessionDialog1 = nullptr;
    // The context menu's NMEA entries (Unit1Nmea.cpp).
    TMenuItem* NmeaSentences1 = nullptr;
    TMenuItem* SendNmea1 = nullptr;
    // Checkable: whether faulty sentences are marked in the pane.
    TMenuItem* MarkNmeaErrors1 = nullptr;
    // The context menu's clipboard entries (Unit1Clipboard.cpp).
    TMenuItem* Copy1 = nullptr;
    TMenuItem* Paste1 = nullptr;
    TMenuItem* SelectAll1 = nullptr;
    // The line panel between "COM Select" and the logo, with its context menu.
    TVaLinePanel* LinePanel1 = nullptr;
    GraphicControlView* LinePanelView1 = nullptr;
    TPopupMenu* LinePanelMenu1 = nullptr;
    TMenuItem* ResetCounters1 = nullptr;

    // "COM Select": close the port, let the user choose its settings, open it again.
    void Button1Click(TObject* Sender);

    // The context menu (Unit1Capture.cpp).
    void PopupMenu1Popup(TObject* Sender);
    void CaptureToFile1Click(TObject* Sender);
    void StopCapture1Click(TObject* Sender);
    void ClearScreen1Click(TObject* Sender);
    void Pause1Click(TObject* Sender);
    // Opens the find bar under the pane (Unit1Find.cpp).
    void Find1Click(TObject* Sender);
    PaneFind& Finder() noexcept { return *FPaneFind; }
    void ClosePort1Click(TObject* Sender);
    void OpenAtStart1Click(TObject* Sender);
    void VaTerminal1DataReceived(TObject* Sender, PVaData Data, int Count);
    void NmeaSentences1Click(TObject* Sender);
    void SendNmea1Click(TObject* Sender);
    void MarkNmeaErrors1Click(TObject* Sender);
    void Copy1Click(TObject* Sender);
    void Paste1Click(TObject* Sender);
    void SelectAll1Click(TObject* Sender);
    // Records the session into a file the user chooses, and stops (Unit1Session.cpp).
    void RecordSession1Click(TObject* Sender);
    void StopRecording1Click(TObject* Sender);
    SessionRecording& Recording() noexcept { return *FRecording; }
    const SessionRecording& Recording() const noexcept { return *FRecording; }

    NmeaTools& Nmea() noexcept { return *FNmea; }

    // The line panel's context menu (Unit1LinePanel.cpp).
    void ResetCounters1Click(TObject* Sender);

    // Remembers the port's settings in Settings from now on: the port takes what it
    // holds at once, and each OK in the dialog is kept there. Without a call nothing
    // is read or kept (Unit1Port.cpp).
    void UseSettings(std::unique_ptr<SettingsFile> Settings);
    // What the command line asks, over the remembered settings: once the window shows,
    // the capture and the recording start and the port opens (with a PORT, or when it
    // opens at start).
    void StartWith(const CommandLine& Line);

    // Reopening the port when its device comes back (Unit1Reconnect.cpp).
    void ReconnectAutomatically1Click(TObject* Sender);
    void VaTerminal1KeyPress(TObject* Sender, char16_t& Key);
    PortKeeper& Keeper() noexcept { return *FPortKeeper; }

    // The sign over the pane while its view is held; the pane owns it.
    ScrollBackSign* ScrollBackSign1 = nullptr;

private:
    void CreateContextMenu();
    // A new last item of the pane's context menu that calls Click.
    TMenuItem* AddPaneMenuItem(const char* Name, const char* Caption, void (TForm1::*Click)(TObject*));
    void CreateNmeaMenu();
    void CreateClipboardMenu();
    void UpdateClipboardItems();
    void CreateLinePanel();
    void CreateReconnectItem();
    void StartPortKeeper();
    void PortStateChanged(PortKeeper::State State);
    // Scroll-back, pause and growth with the window, beyond the stored description.
    void CreatePaneView();
    void CreateFind();
    // "Close port" and "Open the port at start" (Unit1Port.cpp).
    void CreatePortMenu();
    // Capture into File from now on, replacing it or adding to it; raises when the
    // file cannot be opened, with capture off and the name kept.
    void StartCapture(const std::string& File, bool Append);
    // After OK in the dialog: the port is the COM name it chose; the settings file
    // keeps it all.
    void RememberDialogChoice();

    // The session recording (Unit1Session.cpp): made with its entries, hooks and
    // chooser; stopped, and its hooks taken off, before the window's parts go.
    void CreateSessionRecording();
    void StopSessionRecording();
    // Records into File from now on, after a heading that describes the port; raises
    // when the file cannot be made, with nothing recorded.
    void StartRecording(const std::string& File);
    // Raises when File is the session file: a capture into it would spoil both.
    void RefuseCaptureIntoRecording(const std::string& File) const;
    // The port's name and line settings, to tell what the dialog's OK changed.
    struct PortChoice {
        std::string Name;
        std::string Line;
    };
    PortChoice CurrentPortChoice() const;
    void RecordSettingsChosen(const PortChoice& Before);
    void RecordPortState(PortKeeper::State State);
    void RecordCaptureChange(bool WasCapturing);

    std::unique_ptr<CaptureStatus> FCaptureStatus;
    std::unique_ptr<NmeaTools> FNmea;
    std::unique_ptr<PortKeeper> FPortKeeper;
    std::unique_ptr<PaneGrowth> FPaneGrowth;
    std::unique_ptr<PaneFind> FPaneFind;
    std::unique_ptr<PortControl> FPortControl;
    std::unique_ptr<SettingsFile> FSettings;
    std::unique_ptr<SessionRecording> FRecording;
};

extern TForm1* Form1;

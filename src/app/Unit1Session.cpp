// The session recording: its context-menu entries and file chooser, and what the
// window tells it beyond the data (the port opened and closed, its device gone and
// back, the settings chosen, the capture started and stopped).
#include "PortDescription.h"
#include "Unit1.h"

#include <QAction>
#include <QMenu>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// Whether two names stand for one file; a name that stands for nothing is no other's.
bool SameFile(const std::filesystem::path& One, const std::filesystem::path& Other)
{
    std::error_code error;
    return std::filesystem::equivalent(One, Other, error);
}

} // namespace

void TForm1::CreateSessionRecording()
{
    RecordSession1 = AddPaneMenuItem("RecordSession1", "Recor&d session\u2026", &TForm1::RecordSession1Click);
    StopRecording1 = AddPaneMenuItem("StopRecording1", "Stop record&ing", &TForm1::StopRecording1Click);
    // Beside the capture's entries.
    QMenu* menu = PopupMenu1->Menu();
    menu->removeAction(RecordSession1->Action());
    menu->removeAction(StopRecording1->Action());
    menu->insertActions(ClearScreen1->Action(), {RecordSession1->Action(), StopRecording1->Action()});

    SessionDialog1 = new TSaveDialog(this);
    SessionDialog1->SetName("SessionDialog1");
    SessionDialog1->SetTitle("Record session");

    FRecording = std::make_unique<SessionRecording>();
    FRecording->OnFailed = [this] { FCaptureStatus->SetRecordingFile(""); };
    VaTerminal1->OnDataSent = [this](std::string_view Bytes) { FRecording->Sent(Bytes); };
    // While the device is gone the keeper closes and opens the port: "device gone"
    // and "device back" say it.
    VaComm1->OnOpen = [this](TObject*) {
        if (FPortKeeper->CurrentState() != PortKeeper::State::Gone)
            FRecording->Event("opened");
    };
    VaComm1->OnClose = [this](TObject*) {
        if (FPortKeeper->CurrentState() != PortKeeper::State::Gone)
            FRecording->Event("closed");
    };
}

void TForm1::StopSessionRecording()
{
    VaTerminal1->OnDataSent = nullptr;
    VaComm1->OnOpen = nullptr;
    VaComm1->OnClose = nullptr;
    FRecording->OnFailed = nullptr;
    FRecording->Stop();
}

void TForm1::RecordSession1Click(TObject*)
{
    if (SessionDialog1->Execute())
        StartRecording(SessionDialog1->FileName());
}

void TForm1::StopRecording1Click(TObject*)
{
    FRecording->Stop();
    FCaptureStatus->SetRecordingFile("");
}

void TForm1::StartRecording(const std::string& File)
{
    // The chooser proposes it next time, also when it could not be opened.
    SessionDialog1->SetFileName(File);
    // Each writes at its own place in the file, over what the other wrote.
    if (VaTerminal1->Capture() && SameFile(File, VaTerminal1->CaptureFile()))
        throw std::runtime_error("Cannot record into " + File + ": the capture is written to it");
    std::string port = PortNameText(*VaComm1) + ", " + LineSettingsText(*VaComm1);
    if (FPortKeeper->CurrentState() == PortKeeper::State::Gone)
        port += ", device gone";
    else if (!VaComm1->Active())
        port += ", port closed";
    try {
        FRecording->Start(File, port);
    } catch (...) {
        FCaptureStatus->SetRecordingFile("");
        throw;
    }
    FCaptureStatus->SetRecordingFile(File);
}

void TForm1::RefuseCaptureIntoRecording(const std::string& File) const
{
    if (FRecording->Recording() && SameFile(File, FRecording->File()))
        throw std::runtime_error("Cannot capture to \"" + File + "\": the session is being recorded into it");
}

TForm1::PortChoice TForm1::CurrentPortChoice() const
{
    return {VaComm1->GetDevicePath(), LineSettingsText(*VaComm1)};
}

void TForm1::RecordSettingsChosen(const PortChoice& Before)
{
    const PortChoice now = CurrentPortChoice();
    if (now.Name != Before.Name)
        FRecording->Event("settings " + PortNameText(*VaComm1) + ", " + now.Line);
    else if (now.Line != Before.Line)
        FRecording->Event("settings " + now.Line);
}

void TForm1::RecordPortState(PortKeeper::State State)
{
    switch (State) {
    case PortKeeper::State::Gone: FRecording->Event("device gone"); break;
    case PortKeeper::State::Open: FRecording->Event("device back"); break;
    // The user ended the wait for the device: the port stays closed.
    case PortKeeper::State::Closed: FRecording->Event("closed"); break;
    }
}

void TForm1::RecordCaptureChange(bool WasCapturing)
{
    if (WasCapturing)
        FRecording->Event("capture stopped");
    if (VaTerminal1->Capture())
        FRecording->Event("capture started " + VaTerminal1->CaptureFile());
}

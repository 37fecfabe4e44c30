// The port beyond "COM Select": its remembered settings, the command line, and its
// entries in the terminal pane's context menu.
#include "CommandLine.h"
#include "Unit1.h"
#include "platform/gui/Application.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/NetworkName.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <filesystem>

#include <sys/stat.h>

namespace {

// Whether a COM name's target and a name given open the same: one file, however
// named (std::filesystem::equivalent refuses two device nodes), or one URL.
bool SameSource(const std::filesystem::path& Target, const std::string& Name)
{
    if (serial::IsNetworkName(Target.native()) || serial::IsNetworkName(Name))
        return Target.native() == Name;
    struct stat target {}, name {};
    return stat(Target.c_str(), &target) == 0 && stat(Name.c_str(), &name) == 0 && target.st_dev == name.st_dev &&
           target.st_ino == name.st_ino;
}

// The number of a COM name that stands for Name (a device path or a network URL), so
// that the dialog shows it; none when no name does.
std::optional<TVaPortInt> ComNumberStandingFor(const TVaComm& Port, const std::string& Name)
{
    TStringList names;
    Port.GetComPortNames(&names);
    for (int i = 0; i < names.Count(); ++i) {
        const auto target = serial::ResolveDeviceName(names[i]);
        const auto number = serial::ComNumber(names[i]);
        if (target && number && SameSource(*target, Name))
            return static_cast<TVaPortInt>(*number);
    }
    return std::nullopt;
}

} // namespace

void TForm1::CreatePortMenu()
{
    PopupMenu1->Menu()->addSeparator();
    ClosePort1 = AddPaneMenuItem("ClosePort1", "&Close port", &TForm1::ClosePort1Click);
    OpenAtStart1 = AddPaneMenuItem("OpenAtStart1", "&Open the port at start", &TForm1::OpenAtStart1Click);
    OpenAtStart1->SetAutoCheck(true);
}

void TForm1::UseSettings(std::unique_ptr<SettingsFile> Settings)
{
    FSettings = std::move(Settings);
    const SettingsFile::Contents remembered = FSettings->Read();
    ApplySettings(remembered.Port, *VaComm1);
    OpenAtStart1->SetChecked(remembered.OpenAtStart);
    ReconnectAutomatically1->SetChecked(remembered.Reconnect);
    FPortKeeper->SetReconnecting(remembered.Reconnect);
    MarkNmeaErrors1->SetChecked(remembered.MarkErrors);
    FNmea->Marks().SetEnabled(remembered.MarkErrors);
}

void TForm1::StartWith(const CommandLine& Line)
{
    ApplySettings(Line.Port, *VaComm1);
    if (Line.PortName && !Line.Port.PortNum) {
        if (const auto number = ComNumberStandingFor(*VaComm1, *Line.PortName))
            VaComm1->SetPortNum(*number);
    }
    const bool open = Line.PortName || OpenAtStart1->Checked();
    // Adding to a file that is not there yet makes it, as a shell's >> does.
    const bool append = Line.CaptureFile && Line.CaptureAppend && std::filesystem::exists(*Line.CaptureFile);
    QTimer::singleShot(0, Widget(), [this, open, capture = Line.CaptureFile, append, record = Line.RecordFile] {
        // First, so that the recording tells the capture's start and has all the port
        // receives.
        if (record) {
            try {
                StartRecording(*record);
            } catch (...) {
                Application->HandleException(this);
            }
        }
        if (capture) {
            try {
                StartCapture(*capture, append);
            } catch (...) {
                Application->HandleException(this);
            }
        }
        if (open)
            FPortControl->Open();
    });
}

void TForm1::RememberDialogChoice()
{
    // The dialog offers COM names and writes the chosen one's number: a device path
    // or URL given on the command line gives way to it.
    VaComm1->SetDeviceName("COM%d");
    if (FSettings)
        FSettings->WritePort(SettingsOf(*VaComm1));
}

void TForm1::ClosePort1Click(TObject*)
{
    FPortControl->Close();
}

void TForm1::OpenAtStart1Click(TObject*)
{
    if (FSettings)
        FSettings->WriteOpenAtStart(OpenAtStart1->Checked());
}

#include "Unit1.h"

#include "Logo.h"

#include <QIcon>
#include <QPointer>

TForm1* Form1 = nullptr;

namespace {

// Twelve and a half frames a second: scrolling text still reads smoothly.
constexpr int StreamFrameTime = 80;

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner)
{
    SetName("Form1");
    SetCaption("Talmorin Terminal");
    SetClientSize(734, 365);
    SetColor(clBtnFace);
    SetIcon(QIcon(QPixmap::fromImage(MakeWindowIcon())));

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(8, 280, 137, 41);
    Image1->SetPicture(MakeLogo());

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetBounds(32, 327, 74, 13);
    Label1->SetCaption("\u00A9 2026 Talmorin");

    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(this);
    Label2->SetBounds(8, 344, 131, 13);
    Label2->SetCaption("Talmorin AG, Germany");

    Label3 = new TLabel(this);
    Label3->SetName("Label3");
    Label3->SetParent(this);
    Label3->SetBounds(8, 16, 125, 19);
    Label3->Font().SetName("Tahoma");
    Label3->Font().SetHeight(-16);
    Label3->SetCaption("NMEA0183 - Test");

    VaTerminal1 = new TVaTerminal(this);
    VaTerminal1->SetName("VaTerminal1");
    VaTerminal1->SetParent(this);
    VaTerminal1->SetBounds(151, 8, 574, 350);
    VaTerminal1->SetCaptureAppend(false);
    VaTerminal1->SetBlinkTime(200);
    VaTerminal1->SetCapture(false);
    VaTerminal1->SetColor(clBlack);
    VaTerminal1->SetColumns(82);
    VaTerminal1->SetCursorType(crsBlock);
    VaTerminal1->SetLocalEcho(false);
    VaTerminal1->SetLocalEchoColor(clWhite);
    TFont& terminalFont = VaTerminal1->Font();
    terminalFont.SetCharset(ANSI_CHARSET);
    terminalFont.SetColor(clWhite);
    terminalFont.SetHeight(-11);
    terminalFont.SetName("Terminal");
    terminalFont.SetPitch(fpFixed);
    terminalFont.SetStyle({});
    VaTerminal1->SetTabOrder(0);
    VaTerminal1->SetWantAllKeys(false);

    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(this);
    Button1->SetBounds(8, 86, 137, 84);
    Button1->SetCaption("COM Select");
    Button1->SetTabOrder(1);
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

    VaComm1 = new TVaComm(this);
    VaComm1->SetName("VaComm1");

    VaTTYEmulation1 = new TVaTTYEmulation(this);
    VaTTYEmulation1->SetName("VaTTYEmulation1");

    VaConfigDialog1 = new TVaConfigDialog(this);
    VaConfigDialog1->SetName("VaConfigDialog1");

    CreateContextMenu();
    CreateReconnectItem();
    CreateNmeaMenu();
    CreatePortMenu();
    CreateClipboardMenu();
    CreateLinePanel();

    BeginFormLoading();
    VaComm1->SetBaudrate(br38400);
    VaComm1->SetPortNum(7);
    VaComm1->SetDeviceName("COM%d");
    TVaFlowControl* flow = VaComm1->FlowControl();
    flow->SetOutCtsFlow(false);
    flow->SetOutDsrFlow(false);
    flow->SetControlDtr(dtrDisabled);
    flow->SetControlRts(rtsDisabled);
    flow->SetXonXoffOut(false);
    flow->SetXonXoffIn(false);
    flow->SetDsrSensitivity(false);
    flow->SetTxContinueOnXoff(false);
    VaComm1->SetVersion("1.4.0.1");
    // The line panel shows the modem lines and breaks: the port reports them.
    VaComm1->SetMonitorEvents({ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceTxEmpty});

    // References name components created later in the description.
    VaTerminal1->SetComm(VaComm1);
    VaTerminal1->SetEmulation(VaTTYEmulation1);
    VaConfigDialog1->SetComm(VaComm1);
    VaTerminal1->SetPopupMenu(PopupMenu1);
    LinePanel1->SetComm(VaComm1);
    FinishLoading();

    // While text streams the pane shows fewer frames, and the port hands over what
    // came at most once such a frame: each frame and each hand-over cost about the
    // same however much they carry.
    VaTerminal1->SetStreamFrameTime(StreamFrameTime);
    VaComm1->SetGatherInterval(VaTerminal1->StreamFrameTime());

    FCaptureStatus = std::make_unique<CaptureStatus>(*this, *VaTerminal1);
    CreateSessionRecording();
    FNmea = std::make_unique<NmeaTools>(*this, *VaTerminal1);
    VaTerminal1->OnDataReceived = [this](TObject* Sender, PVaData Data, int Count) {
        VaTerminal1DataReceived(Sender, Data, Count);
    };
    StartPortKeeper();
    FPortControl = std::make_unique<PortControl>(*VaComm1, *FPortKeeper);
    CreatePaneView();
    CreateFind();
}

TForm1::~TForm1()
{
    // The status and the sign go before the base class destroys the terminal that
    // reports to them; the recording ends with the window.
    StopSessionRecording();
    VaTerminal1->OnDataReceived = nullptr;
    VaTerminal1->OnViewChange = nullptr;
    VaTerminal1->OnFindChange = nullptr;
}

void TForm1::CreatePaneView()
{
    VaTerminal1->SetScrollBackRows(10000);
    VaTerminal1->SetScrollBack(true);
    VaTerminal1->SetAnchorView(true);
    VaTerminal1->SetViewKeys(true);
    ScrollBackSign1 = new ScrollBackSign(*VaTerminal1);
    VaTerminal1->OnViewChange = [this](TObject*) { ScrollBackSign1->ViewChanged(); };
    // The stored description leaves 9 pixels right of the pane and 7 below it (734 x 365
    // around 574 x 350 at 151, 8); the window widens by the scroll bar beside the cells.
    FPaneGrowth = std::make_unique<PaneGrowth>(*this, *VaTerminal1, 734 - (151 + 574), 365 - (8 + 350));
}

void TForm1::Button1Click(TObject*)
{
    // The user chooses now: no device coming back may open the port meanwhile.
    FPortControl->Close();
    const PortChoice before = CurrentPortChoice();
    const QPointer<QWidget> window = Widget();
    const TModalResult result = VaConfigDialog1->Execute();
    // The window may have been closed for good while the dialog was open.
    if (!window)
        return;
    if (result == mrOk) {
        RememberDialogChoice();
        RecordSettingsChosen(before);
    }
    FPortControl->Open();
}

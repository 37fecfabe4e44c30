#include "VaConfigDialog.h"

#include "platform/core/Exceptions.h"
#include "platform/gui/Application.h"
#include "platform/serial/PortList.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What each entry of the flow-control group sets; index = entry.
struct FlowSetting {
    TVaControlDtr Dtr;
    TVaControlRts Rts;
    bool XonXoff;
};
constexpr std::array<FlowSetting, 3> flowSettings{
    {{dtrDisabled, rtsDisabled, false}, {dtrEnabled, rtsEnabled, false}, {dtrDisabled, rtsDisabled, true}}};

// The entry a port's flow control shows: enabled lines win over Xon/Xoff, and any
// other combination (handshake modes among them) shows "None".
int FlowIndex(const TVaFlowControl& Flow)
{
    if (Flow.ControlDtr() == dtrEnabled || Flow.ControlRts() == rtsEnabled)
        return 1;
    if (Flow.XonXoffOut() || Flow.XonXoffIn())
        return 2;
    return 0;
}

// The number at the start of Text: leading blanks, an optional sign, then decimal
// digits up to the first other character; 0 without a digit. Saturates rather than
// wraps on absurdly long numbers.
int LeadingNumber(std::string_view Text)
{
    std::size_t i = Text.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return 0;
    const bool negative = Text[i] == '-';
    if (Text[i] == '-' || Text[i] == '+')
        ++i;
    long long value = 0;
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (Text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : std::min<long long>(value, INT_MAX);
    return static_cast<int>(std::max<long long>(value, INT_MIN));
}

// The port number in a port list entry: what follows its first three characters
// ("COM12" gives 12).
int PortNumberOf(std::string_view Entry)
{
    return LeadingNumber(Entry.size() > 3 ? Entry.substr(3) : std::string_view());
}

void ShowPorts(TComboBox& Ports, const TVaComm& Port)
{
    TStringList names;
    Port.GetComPortNames(&names);
    Ports.Items().Assign(names);
    std::vector<std::string> entries;
    for (int i = 0; i < names.Count(); ++i)
        entries.push_back(names[i]);
    const std::vector<std::string> descriptions = serial::DescribeComPorts(entries, serial::SystemPortListSources());
    for (int i = 0; i < names.Count(); ++i)
        Ports.SetItemDescription(i, descriptions[static_cast<std::size_t>(i)]);
    const int index = Ports.Items().IndexOf("COM" + std::to_string(Port.PortNum()));
    Ports.SetItemIndex(index >= 0 ? index : 0);
}

void ShowSettings(TVaConfigForm& Form, const TVaComm& Port)
{
    ShowPorts(*Form.COMPORTS, Port);
    Form.BAUDRATES->Items().Clear();
    for (const char* rate : BaudRateEntries())
        Form.BAUDRATES->Items().Add(rate);
    Form.BAUDRATES->SetItemIndex(Port.Baudrate());
    Form.STOPBITS->SetItemIndex(Port.Stopbits());
    Form.PARITYSETTING->SetItemIndex(Port.Parity());
    Form.DATABITS->SetItemIndex(Port.Databits());
    Form.USERBAUDRATE->SetValue(Port.UserBaudrate());
    Form.USERBAUDRATE->SetVisible(Port.Baudrate() == brUser);
    Form.FLOWSETTING->SetItemIndex(FlowIndex(*Port.FlowControl()));
}

// Writes in the dialog's fixed order, each through the port's setter; a setter that
// raises ends the writing there. A control with nothing selected leaves its setting.
void WriteSettings(const TVaConfigForm& Form, TVaComm& Port)
{
    Port.SetPortNum(static_cast<TVaPortInt>(PortNumberOf(Form.COMPORTS->Text())));
    const int rate = Form.BAUDRATES->ItemIndex();
    if (rate >= 0)
        Port.SetBaudrate(static_cast<TVaBaudrate>(rate));
    if (const int stopbits = Form.STOPBITS->ItemIndex(); stopbits >= 0)
        Port.SetStopbits(static_cast<TVaStopbits>(stopbits));
    if (const int databits = Form.DATABITS->ItemIndex(); databits >= 0)
        Port.SetDatabits(static_cast<TVaDatabits>(databits));
    if (const int parity = Form.PARITYSETTING->ItemIndex(); parity >= 0)
        Port.SetParity(static_cast<TVaParity>(parity));
    if (rate == brUser)
        Port.SetUserBaudrate(Form.USERBAUDRATE->Value());
    if (const int flow = Form.FLOWSETTING->ItemIndex(); flow >= 0) {
        const FlowSetting& setting = flowSettings[static_cast<std::size_t>(flow)];
        TVaFlowControl* control = Port.FlowControl();
        control->SetControlDtr(setting.Dtr);
        control->SetControlRts(setting.Rts);
        control->SetXonXoffOut(setting.XonXoff);
        control->SetXonXoffIn(setting.XonXoff);
    }
}

} // namespace

const std::array<const char*, 16>& BaudRateEntries() noexcept
{
    static constexpr std::array<const char*, 16> entries{"user",  "110",   "300",   "600",    "1200",   "2400",
                                                        "4800",  "9600",  "14400", "19200",  "38400",  "56000",
                                                        "57600", "115200", "128000", "256000"};
    return entries;
}

TVaConfigDialog::TVaConfigDialog(TComponent* AOwner) : TComponent(AOwner) {}

TVaConfigDialog::~TVaConfigDialog()
{
    *FAlive = false;
}

void TVaConfigDialog::SetComm(TVaComm* Value)
{
    if (Value == FVaComm)
        return;
    if (FVaComm)
        RemoveFreeNotification(FVaComm);
    FVaComm = Value;
    if (Value)
        FreeNotification(Value);
}

TModalResult TVaConfigDialog::Execute()
{
    if (!FVaComm)
        throw Exception("No TVaComm instance assigned.");
    const auto form = std::make_unique<TVaConfigForm>(Application);
    ShowSettings(*form, *FVaComm);
    const std::shared_ptr<bool> alive = FAlive;
    const TModalResult result = form->ShowModal();
    // This component or the port may have gone while the dialog was open.
    if (!*alive)
        return mrCancel;
    if (result == mrOk && FVaComm)
        WriteSettings(*form, *FVaComm);
    return result;
}

void TVaConfigDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FVaComm)
        FVaComm = nullptr;
}

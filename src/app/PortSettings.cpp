#include "PortSettings.h"

#include "dialogs/VaConfigDialog.h"

#include <array>
#include <climits>
#include <utility>

namespace {

template <typename Value, std::size_t Count>
using NameTable = std::array<std::pair<Value, std::string_view>, Count>;

constexpr NameTable<TVaParity, 5> parityNames{
    {{paNone, "none"}, {paOdd, "odd"}, {paEven, "even"}, {paMark, "mark"}, {paSpace, "space"}}};
constexpr NameTable<TVaDatabits, 5> databitsNames{{{db4, "4"}, {db5, "5"}, {db6, "6"}, {db7, "7"}, {db8, "8"}}};
constexpr NameTable<TVaStopbits, 3> stopbitsNames{{{sb1, "1"}, {sb15, "1.5"}, {sb2, "2"}}};
constexpr NameTable<TVaControlDtr, 3> dtrNames{
    {{dtrDisabled, "disabled"}, {dtrEnabled, "enabled"}, {dtrHandshake, "handshake"}}};
constexpr NameTable<TVaControlRts, 4> rtsNames{
    {{rtsDisabled, "disabled"}, {rtsEnabled, "enabled"}, {rtsHandshake, "handshake"}, {rtsToggle, "toggle"}}};

template <typename Value, std::size_t Count>
std::string_view NameOf(const NameTable<Value, Count>& Table, Value Wanted)
{
    for (const auto& [value, name] : Table)
        if (value == Wanted)
            return name;
    return {};
}

template <typename Value, std::size_t Count>
std::optional<Value> ValueNamed(const NameTable<Value, Count>& Table, std::string_view Wanted)
{
    for (const auto& [value, name] : Table)
        if (name == Wanted)
            return value;
    return std::nullopt;
}

} // namespace

PortSettings SettingsOf(const TVaComm& Port)
{
    const TVaFlowControl& flow = *Port.FlowControl();
    return {Port.DeviceName(),     Port.PortNum(),      Port.Baudrate(),    Port.UserBaudrate(),
            Port.Parity(),         Port.Databits(),     Port.Stopbits(),    flow.ControlDtr(),
            flow.ControlRts(),     flow.XonXoffOut(),   flow.XonXoffIn()};
}

void ApplySettings(const PortSettings& Settings, TVaComm& Port)
{
    if (Settings.DeviceName)
        Port.SetDeviceName(*Settings.DeviceName);
    if (Settings.PortNum)
        Port.SetPortNum(*Settings.PortNum);
    if (Settings.Baudrate)
        Port.SetBaudrate(*Settings.Baudrate);
    if (Settings.Stopbits)
        Port.SetStopbits(*Settings.Stopbits);
    if (Settings.Databits)
        Port.SetDatabits(*Settings.Databits);
    if (Settings.Parity)
        Port.SetParity(*Settings.Parity);
    if (Settings.UserBaudrate && Port.Baudrate() == brUser)
        Port.SetUserBaudrate(*Settings.UserBaudrate);
    TVaFlowControl& flow = *Port.FlowControl();
    if (Settings.ControlDtr)
        flow.SetControlDtr(*Settings.ControlDtr);
    if (Settings.ControlRts)
        flow.SetControlRts(*Settings.ControlRts);
    if (Settings.XonXoffOut)
        flow.SetXonXoffOut(*Settings.XonXoffOut);
    if (Settings.XonXoffIn)
        flow.SetXonXoffIn(*Settings.XonXoffIn);
}

std::string_view BaudrateName(TVaBaudrate Value)
{
    return BaudRateEntries().at(static_cast<std::size_t>(Value));
}

std::optional<TVaBaudrate> BaudrateNamed(std::string_view Name)
{
    const auto& entries = BaudRateEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (Name == entries[i])
            return static_cast<TVaBaudrate>(i);
    return std::nullopt;
}

std::string_view ParityName(TVaParity Value)
{
    return NameOf(parityNames, Value);
}

std::optional<TVaParity> ParityNamed(std::string_view Name)
{
    return ValueNamed(parityNames, Name);
}

std::string_view DatabitsName(TVaDatabits Value)
{
    return NameOf(databitsNames, Value);
}

std::optional<TVaDatabits> DatabitsNamed(std::string_view Name)
{
    return ValueNamed(databitsNames, Name);
}

std::string_view StopbitsName(TVaStopbits Value)
{
    return NameOf(stopbitsNames, Value);
}

std::optional<TVaStopbits> StopbitsNamed(std::string_view Name)
{
    return ValueNamed(stopbitsNames, Name);
}

std::string_view ControlDtrName(TVaControlDtr Value)
{
    return NameOf(dtrNames, Value);
}

std::optional<TVaControlDtr> ControlDtrNamed(std::string_view Name)
{
    return ValueNamed(dtrNames, Name);
}

std::string_view ControlRtsName(TVaControlRts Value)
{
    return NameOf(rtsNames, Value);
}

std::optional<TVaControlRts> ControlRtsNamed(std::string_view Name)
{
    return ValueNamed(rtsNames, Name);
}

std::optional<PortSettings> RateSettings(std::int64_t BitsPerSecond)
{
    if (BitsPerSecond <= 0 || BitsPerSecond > INT32_MAX)
        return std::nullopt;
    PortSettings rate;
    const std::string number = std::to_string(BitsPerSecond);
    rate.Baudrate = BaudrateNamed(number);
    if (!rate.Baudrate) {
        rate.Baudrate = brUser;
        rate.UserBaudrate = static_cast<std::int32_t>(BitsPerSecond);
    }
    return rate;
}

std::string LiteralDeviceName(std::string_view Name)
{
    std::string pattern;
    for (const char c : Name) {
        pattern += c;
        if (c == '%')
            pattern += '%';
    }
    return pattern;
}

/*
 * Converts serial port settings to and from their text names, and moves them between a TVaComm and
 * a PortSettings. Most names come from constexpr tables that are searched front to back in either
 * direction. The bit rate instead uses the index into the dialog's BaudRateEntries list as its
 * enum ordinal. SettingsOf reads every field, ApplySettings writes only the fields that are set,
 * and RateSettings turns a number into a listed rate or the user rate.
 */
#include "PortSettings.h"

#include "dialogs/VaConfigDialog.h"

#include <array>
#include <climits>
#include <utility>

namespace {

template <typename Value, std::size_t Count>
using NameTable = std::array<std::pair<Value, std::string_view>, Count>;

// The names of each setting's values.
template <typename Value>
constexpr auto names = nullptr;
template <>
constexpr NameTable<TVaParity, 5> names<TVaParity>{
    {{paNone, "none"}, {paOdd, "odd"}, {paEven, "even"}, {paMark, "mark"}, {paSpace, "space"}}};
template <>
constexpr NameTable<TVaDatabits, 5> names<TVaDatabits>{{{db4, "4"}, {db5, "5"}, {db6, "6"}, {db7, "7"}, {db8, "8"}}};
template <>
constexpr NameTable<TVaStopbits, 3> names<TVaStopbits>{{{sb1, "1"}, {sb15, "1.5"}, {sb2, "2"}}};
template <>
constexpr NameTable<TVaControlDtr, 3> names<TVaControlDtr>{
    {{dtrDisabled, "disabled"}, {dtrEnabled, "enabled"}, {dtrHandshake, "handshake"}}};
template <>
constexpr NameTable<TVaControlRts, 4> names<TVaControlRts>{
    {{rtsDisabled, "disabled"}, {rtsEnabled, "enabled"}, {rtsHandshake, "handshake"}, {rtsToggle, "toggle"}}};

} // namespace

// Walks names<Value>. Only the specialised tables can be iterated, not the nullptr primary
// template, so any other type fails to compile. A value with no entry gives an empty view.
template <typename Value>
std::string_view SettingName(Value Setting)
{
    for (const auto& [value, name] : names<Value>)
        if (value == Setting)
            return name;
    return {};
}

// The text must match exactly: "Odd" finds nothing, and only "odd" gives paOdd.
template <typename Value>
std::optional<Value> SettingNamed(std::string_view Name)
{
    for (const auto& [value, name] : names<Value>)
        if (name == Name)
            return value;
    return std::nullopt;
}

// The bit rates are named by the dialog's list, whose index is the ordinal.
template <>
std::string_view SettingName(TVaBaudrate Setting)
{
    // The enum's ordinal indexes the list, so the list's order must follow TVaBaudrate's order.
    return BaudRateEntries().at(static_cast<std::size_t>(Setting));
}

template <>
std::optional<TVaBaudrate> SettingNamed(std::string_view Name)
{
    const auto& entries = BaudRateEntries();
    // The index of the matching entry becomes the enum value, so the list's first entry gives
    // ordinal 0.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (Name == entries[i])
            return static_cast<TVaBaudrate>(i);
    return std::nullopt;
}

// The generic versions are defined only here, so other files link against these explicit
// instantiations. A new setting type needs its table and its lines here.
template std::string_view SettingName(TVaParity);
template std::string_view SettingName(TVaDatabits);
template std::string_view SettingName(TVaStopbits);
template std::string_view SettingName(TVaControlDtr);
template std::string_view SettingName(TVaControlRts);
template std::optional<TVaParity> SettingNamed(std::string_view);
template std::optional<TVaDatabits> SettingNamed(std::string_view);
template std::optional<TVaStopbits> SettingNamed(std::string_view);
template std::optional<TVaControlDtr> SettingNamed(std::string_view);
template std::optional<TVaControlRts> SettingNamed(std::string_view);

PortSettings SettingsOf(const TVaComm& Port)
{
    const TVaFlowControl& flow = *Port.FlowControl();
    return {.DeviceName = Port.DeviceName(),
            .PortNum = Port.PortNum(),
            .Baudrate = Port.Baudrate(),
            .UserBaudrate = Port.UserBaudrate(),
            .Parity = Port.Parity(),
            .Databits = Port.Databits(),
            .Stopbits = Port.Stopbits(),
            .ControlDtr = flow.ControlDtr(),
            .ControlRts = flow.ControlRts(),
            .XonXoffOut = flow.XonXoffOut(),
            .XonXoffIn = flow.XonXoffIn()};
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
    // Port.Baudrate() is read after the rate above was applied. A UserBaudrate therefore counts
    // when these settings make the rate brUser, or when they give no rate and the port already has
    // brUser.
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

std::optional<PortSettings> RateSettings(std::int64_t BitsPerSecond)
{
    // The upper bound keeps the number within the std::int32_t that UserBaudrate holds, so the
    // cast below does not change it.
    if (BitsPerSecond <= 0 || BitsPerSecond > INT32_MAX)
        return std::nullopt;
    PortSettings rate;
    const std::string number = std::to_string(BitsPerSecond);
    // A number whose decimal text is in the list, such as 110, gives that entry. Any other number,
    // for instance 12345 when it is unlisted, gives brUser with the number kept as UserBaudrate.
    rate.Baudrate = SettingNamed<TVaBaudrate>(number);
    if (!rate.Baudrate) {
        rate.Baudrate = brUser;
        rate.UserBaudrate = static_cast<std::int32_t>(BitsPerSecond);
    }
    return rate;
}

std::string LiteralDeviceName(std::string_view Name)
{
    std::string pattern;
    // Each '%' is doubled, so "COM%1" becomes "COM%%1"; other characters pass unchanged.
    for (const char c : Name) {
        pattern += c;
        if (c == '%')
            pattern += '%';
    }
    return pattern;
}

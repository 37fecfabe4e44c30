#pragma once

#include "comm/VaComm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The port and the settings the configuration dialog writes, each one optional:
// what the settings file or the command line gives, and nothing else.
struct PortSettings {
    std::optional<std::string> DeviceName;
    std::optional<TVaPortInt> PortNum;
    std::optional<TVaBaudrate> Baudrate;
    std::optional<std::int32_t> UserBaudrate;
    std::optional<TVaParity> Parity;
    std::optional<TVaDatabits> Databits;
    std::optional<TVaStopbits> Stopbits;
    std::optional<TVaControlDtr> ControlDtr;
    std::optional<TVaControlRts> ControlRts;
    std::optional<bool> XonXoffOut;
    std::optional<bool> XonXoffIn;

    bool operator==(const PortSettings&) const = default;
};

// All of them as Port has them.
PortSettings SettingsOf(const TVaComm& Port);

// Sets those given through the port's setters, in the dialog's order. The user rate
// counts only while the rate is "user", as in the dialog.
void ApplySettings(const PortSettings& Settings, TVaComm& Port);

// The names of the settings' values, as the settings file and the command line
// write them: TVaBaudrate "user", "110" .. "256000" (the dialog's list); TVaParity
// "none", "odd", "even", "mark", "space"; TVaDatabits "4" .. "8"; TVaStopbits "1",
// "1.5", "2"; TVaControlDtr "disabled", "enabled", "handshake"; TVaControlRts those
// and "toggle". SettingNamed gives nullopt for a text that names no value.
template <typename Value>
std::string_view SettingName(Value Setting);
template <typename Value>
std::optional<Value> SettingNamed(std::string_view Name);
template <>
std::string_view SettingName(TVaBaudrate Setting);
template <>
std::optional<TVaBaudrate> SettingNamed(std::string_view Name);

// The rate for a number of bits per second: its entry of the dialog's list, or "user"
// with the number as the user rate. Nothing for 0 or less.
std::optional<PortSettings> RateSettings(std::int64_t BitsPerSecond);

// A DeviceName that opens Name as it is: a per-cent sign would start a placeholder.
std::string LiteralDeviceName(std::string_view Name);

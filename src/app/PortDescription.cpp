/*
 * Builds the text a session file shows for a port: its name with the device it has open or now
 * resolves to, and its line settings with the flow control in words.
 */
#include "PortDescription.h"

#include "PortSettings.h"
#include "comm/VaComm.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/SerialDevice.h"

#include <cctype>
#include <optional>

namespace {

std::string FlowText(const TVaFlowControl& Flow)
{
    std::string text;
    // Parts are joined by "+", the first standing alone.
    const auto add = [&text](const char* Part) { text += text.empty() ? Part : std::string("+") + Part; };
    if (Flow.OutCtsFlow() || Flow.ControlRts() == rtsHandshake)
        add("RTS/CTS");
    if (Flow.OutDsrFlow() || Flow.ControlDtr() == dtrHandshake)
        add("DTR/DSR");
    if (Flow.XonXoffOut() || Flow.XonXoffIn())
        add("Xon/Xoff");
    // A raised DTR or RTS line adds "DTR/RTS" beside any handshake.
    if (Flow.ControlDtr() == dtrEnabled || Flow.ControlRts() == rtsEnabled)
        add("DTR/RTS");
    return text.empty() ? "none" : text;
}

} // namespace

std::string PortNameText(const TVaComm& Port)
{
    const std::string name = Port.GetDevicePath();
    std::optional<std::string> device;
    // An open port reports the path it holds; only a closed one resolves its name again.
    if (const serial::Device* open = Port.Handle())
        device = open->Path();
    else if (const auto resolved = serial::ResolveDeviceName(name))
        device = resolved->string();
    // The device is left out when nothing was found or it equals the name.
    if (!device || *device == name)
        return name;
    return name + " (" + *device + ")";
}

std::string LineSettingsText(const TVaComm& Port)
{
    // A user rate appears as its number, any other rate as its setting's name.
    const std::string rate =
        Port.Baudrate() == brUser ? std::to_string(Port.UserBaudrate()) : std::string(SettingName(Port.Baudrate()));
    // The parity appears as the upper-cased first letter of its setting name, as in "8N1".
    const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(SettingName(Port.Parity()).front())));
    return rate + " " + std::string(SettingName(Port.Databits())) + parity + std::string(SettingName(Port.Stopbits())) +
           ", flow " + FlowText(*Port.FlowControl());
}

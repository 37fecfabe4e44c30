#include "PortList.h"

#include "DeviceNamespace.h"
#include "OpenedLinksDirectory.h"
#include "NetworkName.h"
#include "SystemPorts.h"
#include "platform/core/PrintableText.h"

#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace serial {
namespace {

// Text, followed by the USB product of Device when that is one of the system's ttys.
std::string WithUsbDescription(std::string Text, const fs::path& Device, const fs::path& SysfsRoot)
{
    if (Device.parent_path() == "/dev") {
        if (const std::string usb = UsbDescription(SysfsRoot, Device.filename().string()); !usb.empty())
            Text += ", " + usb;
    }
    return Text;
}

} // namespace

PortListSources SystemPortListSources()
{
    return {"/sys", DeviceDirectory()};
}

void GetComPortNames(TStringList& Value, const PortListSources& Sources)
{
    Value.Clear();
    const OpenedLinksDirectory links(Sources.LinksDirectory);
    std::error_code failure;
    const std::vector<DeviceLink> linked = ListDeviceLinks(links, &failure);
    // Every name but a path is refused then (a link may stand for any of them): none
    // is offered.
    if (failure)
        return;
    std::unordered_set<int> listed;
    for (const std::string& device : ListSystemPorts(Sources.SysfsRoot)) {
        const int number = FixedComNumber(device);
        Value.Add("COM" + std::to_string(number));
        listed.insert(number);
    }
    // The dialog opens "COM" and the number it reads from an entry: every link named
    // that way, COM0 too, is listed, and no other, which it would not open.
    for (const DeviceLink& link : linked) {
        if (const auto number = ComNumber(link.Name); number && listed.insert(*number).second)
            Value.Add(link.Name);
    }
}

namespace {

std::string DescribeRaw(const std::string& Name, const OpenedLinksDirectory& Links, const fs::path& SysfsRoot)
{
    std::error_code failure;
    if (auto target = FindDeviceLink(Links, Name, &failure)) {
        if (IsNetworkName(target->native()))
            return target->native();
        // Shown as written; a link through /dev/serial/by-id still names its product.
        std::error_code error;
        const fs::path device = fs::weakly_canonical(*target, error);
        return WithUsbDescription(target->lexically_normal().string(), error ? fs::path() : device, SysfsRoot);
    }
    // Whether a link of that name is there cannot be told: the name opens nothing.
    if (failure)
        return {};
    const std::string device = FixedDeviceName(ComNumber(Name).value_or(0));
    if (device.empty() || !SystemPortListed(SysfsRoot, device))
        return {};
    const fs::path path = fs::path("/dev") / device;
    return WithUsbDescription(path.string(), path, SysfsRoot);
}

} // namespace

std::vector<std::string> DescribeComPorts(const std::vector<std::string>& Names, const PortListSources& Sources)
{
    const OpenedLinksDirectory links(Sources.LinksDirectory);
    std::vector<std::string> descriptions;
    // Link targets and USB strings are anyone's text: shown, they must not move or
    // hide what is around them.
    for (const std::string& name : Names)
        descriptions.push_back(PrintableText(DescribeRaw(name, links, Sources.SysfsRoot)));
    return descriptions;
}

std::string DescribeComPort(const std::string& Name, const PortListSources& Sources)
{
    return DescribeComPorts({Name}, Sources).front();
}

} // namespace serial

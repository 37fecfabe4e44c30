#include "SystemPorts.h"

#include "DeviceNamespace.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace serial {
namespace {

fs::path TtyDirectory(const fs::path& SysfsRoot, const std::string& DeviceName)
{
    return SysfsRoot / "class" / "tty" / DeviceName;
}

// The first line of a sysfs attribute as the device reports it, without trailing
// blanks, and short, since it is shown in a list; cut between characters, not inside
// one.
std::string ReadAttribute(const fs::path& File)
{
    constexpr std::size_t longest = 120;
    std::ifstream in(File);
    std::string line;
    std::getline(in, line);
    if (line.size() > longest) {
        std::size_t end = longest;
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end;
        line.resize(end);
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// The USB device a tty hangs off: the nearest directory above the tty's device that
// carries a vendor id (ttyACM sits one level below it, ttyUSB two).
fs::path UsbDeviceDirectory(const fs::path& SysfsRoot, const std::string& DeviceName)
{
    std::error_code error;
    const fs::path root = fs::canonical(SysfsRoot, error);
    fs::path dir = fs::canonical(TtyDirectory(SysfsRoot, DeviceName) / "device", error);
    if (error || std::mismatch(root.begin(), root.end(), dir.begin(), dir.end()).first != root.end())
        return {};
    for (int level = 0; level < 4 && dir.has_relative_path(); ++level, dir = dir.parent_path()) {
        if (dir == root)
            break;
        if (fs::exists(dir / "idVendor", error))
            return dir;
    }
    return {};
}

} // namespace

bool UartMissing(const fs::path& TtyDirectory)
{
    std::ifstream type(TtyDirectory / "type");
    int portType = -1;
    return (type >> portType) && portType == 0;
}

bool SystemPortListed(const fs::path& SysfsRoot, const std::string& DeviceName)
{
    if (FixedComNumber(DeviceName) == 0)
        return false;
    const fs::path dir = TtyDirectory(SysfsRoot, DeviceName);
    std::error_code error;
    // Virtual ttys have no device; only real hardware (or a driver for it) does.
    if (!fs::exists(dir / "device", error))
        return false;
    return !DeviceName.starts_with("ttyS") || !UartMissing(dir);
}

std::vector<std::string> ListSystemPorts(const fs::path& SysfsRoot)
{
    std::vector<std::string> ports;
    std::error_code error;
    for (fs::directory_iterator it(SysfsRoot / "class" / "tty", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (SystemPortListed(SysfsRoot, name))
            ports.push_back(name);
    }
    std::sort(ports.begin(), ports.end(),
              [](const std::string& a, const std::string& b) { return FixedComNumber(a) < FixedComNumber(b); });
    return ports;
}

std::string UsbDescription(const fs::path& SysfsRoot, const std::string& DeviceName)
{
    const fs::path usb = UsbDeviceDirectory(SysfsRoot, DeviceName);
    if (usb.empty())
        return {};
    std::string text = ReadAttribute(usb / "product");
    if (const std::string serialNumber = ReadAttribute(usb / "serial"); !serialNumber.empty())
        text += (text.empty() ? "" : ", ") + std::string("serial number ") + serialNumber;
    return text;
}

} // namespace serial

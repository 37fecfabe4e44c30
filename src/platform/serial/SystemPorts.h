#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The system's own serial devices as sysfs shows them. The root is a parameter so that
// tests can point it at a tree of their own; the program passes "/sys".
namespace serial {

// Whether sysfs says a tty has no UART behind it: the 8250 driver makes ttyS nodes
// for ports it never found, and their type reads 0. TtyDirectory is
// <sysfs>/class/tty/<name>.
bool UartMissing(const std::filesystem::path& TtyDirectory);

// The serial devices with a fixed COM number that are really there ("ttyS0",
// "ttyACM0"), in the order of their COM numbers.
std::vector<std::string> ListSystemPorts(const std::filesystem::path& SysfsRoot);

// Whether DeviceName is one of ListSystemPorts.
bool SystemPortListed(const std::filesystem::path& SysfsRoot, const std::string& DeviceName);

// The USB product and serial number of a tty ("u-blox GNSS receiver, serial number
// 0123"), as much of it as sysfs has and as the device wrote it (PrintableText before
// showing it); empty for a device that is not on USB.
std::string UsbDescription(const std::filesystem::path& SysfsRoot, const std::string& DeviceName);

} // namespace serial

#pragma once

#include "platform/core/StringList.h"

#include <filesystem>
#include <string>
#include <vector>

// The list of COM names the port configuration dialog offers, and what each opens.
namespace serial {

// Where the list comes from: sysfs for the system's serial devices, and the links
// directory of the device namespace.
struct PortListSources {
    std::filesystem::path SysfsRoot;
    std::filesystem::path LinksDirectory;
};

// "/sys" and the links directory the program uses.
PortListSources SystemPortListSources();

// Empties Value, then appends the COM names of the system's serial devices in COM
// number order, then the names of the links in their order that ComNumber reads (the
// ones the dialog can open), each unless one of the same number is listed already.
// Never sorted afterwards; nothing that cannot be read is an error. Nothing at all
// while the links directory cannot be listed or is one others may change: either
// refuses every COM name on open.
void GetComPortNames(TStringList& Value, const PortListSources& Sources);

// What Name opens, for the user to see: a link's target, or the system device with
// its USB product and serial number where sysfs has them ("/dev/ttyACM0, u-blox GNSS
// receiver"), or a network source's name ("tcp://192.168.1.10:10110"). A link wins,
// as when the port opens. Empty when Name opens nothing. Printable (PrintableText):
// control and invisible characters in a target or a USB string come escaped.
std::string DescribeComPort(const std::string& Name, const PortListSources& Sources);

// DescribeComPort for each of Names, from one look at the links directory.
std::vector<std::string> DescribeComPorts(const std::vector<std::string>& Names, const PortListSources& Sources);

} // namespace serial

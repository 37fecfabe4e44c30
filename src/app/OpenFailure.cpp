#include "OpenFailure.h"

#include "platform/core/PrintableText.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/LinksDirectoryTrust.h"
#include "platform/serial/NetworkName.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <grp.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// How to get access: through the device's group when it has one that users join
// (dialout on Debian), otherwise by asking for the device's permissions to change.
std::string AccessHint(const std::optional<fs::path>& Device)
{
    struct stat info {};
    if (Device && stat(Device->c_str(), &info) == 0 && info.st_gid != 0) {
        const group* owner = getgrgid(info.st_gid);
        const std::string name = owner ? owner->gr_name : std::to_string(info.st_gid);
        return "the device belongs to the group " + name + "; join it with \"sudo usermod -aG " + name +
               " $USER\" and log in again.";
    }
    return "serial devices belong to the group dialout; join it with \"sudo usermod -aG dialout $USER\" and "
           "log in again (a device owned by root alone needs its permissions changed, for example by a udev rule).";
}

// One line of the report. Names and paths are anyone's text: a newline or an escape
// sequence in a link's target must not forge or hide a line.
void WriteLine(std::ostream& Out, const std::string& Text)
{
    Out << "talmorin-terminal: " << PrintableText(Text) << '\n';
}

} // namespace

void ReportOpenFailure(std::ostream& Out, const std::string& PortName, const std::string& Reason, int ErrorCode)
{
    std::error_code lookup;
    const auto device = serial::ResolveDeviceName(PortName, &lookup);
    std::string failure = "could not open " + PortName;
    if (device && device->string() != PortName)
        failure += " (" + device->string() + ")";
    WriteLine(Out, failure + ": " + Reason);
    if (lookup == std::errc::operation_not_permitted) {
        if (const auto distrust = serial::DistrustLinksDirectory(serial::DeviceDirectory()))
            WriteLine(Out, "COM names are taken only from a links directory that no other user may change; " +
                               distrust->Remedy + ".");
    } else if (ErrorCode == EACCES && !(device && serial::IsNetworkName(device->native()))) {
        // A network port refused (one below 1024) is no matter of device groups.
        WriteLine(Out, AccessHint(device));
    }
    Out.flush();
}

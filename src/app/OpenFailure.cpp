#include "OpenFailure.h"

#include "platform/core/PrintableText.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/NetworkName.h"

#include <cerrno>
#include <string>

#include <grp.h>
#include <sys/stat.h>

namespace {

// How to get access: through the device's group when it has one that users join
// (dialout on Debian), otherwise by asking for the device's permissions to change.
std::string AccessHint(const std::string& PortName)
{
    struct stat info {};
    const auto device = serial::ResolveDeviceName(PortName);
    if (device && stat(device->c_str(), &info) == 0 && info.st_gid != 0) {
        const group* owner = getgrgid(info.st_gid);
        const std::string name = owner ? owner->gr_name : std::to_string(info.st_gid);
        return "the device belongs to the group " + name + "; join it with \"sudo usermod -aG " + name +
               " $USER\" and log in again.";
    }
    return "serial devices belong to the group dialout; join it with \"sudo usermod -aG dialout $USER\" and "
           "log in again (a device owned by root alone needs its permissions changed, for example by a udev rule).";
}

bool NetworkSource(const std::string& PortName)
{
    const auto device = serial::ResolveDeviceName(PortName);
    return device && serial::IsNetworkName(device->native());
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
    std::string failure = "could not open " + PortName;
    if (const auto device = serial::ResolveDeviceName(PortName); device && device->string() != PortName)
        failure += " (" + device->string() + ")";
    WriteLine(Out, failure + ": " + Reason);
    // A network port refused (one below 1024) is no matter of device groups.
    if (ErrorCode == EACCES && !NetworkSource(PortName))
        WriteLine(Out, AccessHint(PortName));
    Out.flush();
}

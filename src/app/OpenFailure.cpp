#include "OpenFailure.h"

#include "platform/core/FileOwners.h"
#include "platform/core/PrintableText.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/LinksDirectoryTrust.h"
#include "platform/serial/NetworkName.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Who may use a file: "mode 0620, owner root, group tty".
std::string Ownership(const struct stat& Info)
{
    return "mode " + ModeText(Info.st_mode) + ", owner " + UserName(Info.st_uid) + ", group " + GroupName(Info.st_gid);
}

const char* const dialoutHint =
    "serial devices belong to the group dialout; join it with \"sudo usermod -aG dialout $USER\" and log in again "
    "(a device owned by root alone needs its permissions changed, for example by a udev rule).";

// How to get access to Device: through its group when that group may read and write
// it (dialout on Debian); joining a group that may only write it (tty) would give
// nothing here and write access to every terminal, and root's group far more.
std::string DeviceHint(const fs::path& Device)
{
    struct stat info {};
    if (stat(Device.c_str(), &info) != 0)
        return dialoutHint;
    const std::string device = Device.string() + " (" + Ownership(info) + ")";
    const std::string mustChange = "its permissions must change, for example by a udev rule.";
    if ((info.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH))
        return device + " lets every user read and write it, so joining a group does not help; the refusal comes "
                        "from elsewhere (an access control list, a security module, or a file system mounted nodev).";
    if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return device + " lets no group read and write it, so joining one does not help; " + mustChange;
    const std::string name = GroupName(info.st_gid);
    if (info.st_gid == 0)
        return device + " lets only the group " + name +
               " read and write it, which is not to be joined for a device: it would give far more; " + mustChange;
    return "the device belongs to the group " + name + "; join it with \"sudo usermod -aG " + name +
           " $USER\" and log in again.";
}

// How to get access when the links directory cannot be looked through: the device's
// group is not the matter then.
std::string DirectoryHint(const fs::path& Directory)
{
    struct stat info {};
    if (stat(Directory.c_str(), &info) != 0)
        return "you may not reach the links directory " + Directory.string() +
               ": a directory above it is closed to you.";
    const std::string unreadable =
        "you may not read the links directory " + Directory.string() + " (" + Ownership(info) + ")";
    if (info.st_uid == geteuid())
        return unreadable + "; make it readable with \"chmod 700 " + Directory.string() + "\".";
    return unreadable + "; point TALMORIN_DEVICE_DIR at a directory of your own.";
}

} // namespace

std::vector<std::string> OpenFailureLines(const std::string& PortName, const std::string& Reason, int ErrorCode)
{
    const serial::DeviceNameLookup found = serial::LookUpDeviceName(PortName);
    const auto& device = found.Path;
    const std::error_code lookup = found.Failure;
    std::string failure = "could not open " + PortName;
    if (device && device->string() != PortName)
        failure += " (" + device->string() + ")";
    std::vector<std::string> lines{failure + ": " + Reason};
    if (lookup == std::errc::operation_not_permitted) {
        if (const auto& distrust = found.Distrust)
            lines.push_back("COM names are taken only from a links directory that no other user may change; " +
                            distrust->Remedy + ".");
    } else if (ErrorCode == EACCES && lookup == std::errc::permission_denied) {
        lines.push_back(DirectoryHint(serial::DeviceDirectory()));
    } else if (ErrorCode == EACCES && !(device && serial::IsNetworkName(device->native()))) {
        // A network port refused (one below 1024) is no matter of device groups.
        lines.push_back(device ? DeviceHint(*device) : dialoutHint);
    }
    // Names and paths are anyone's text: a newline or an escape sequence in a link's
    // target must not forge or hide a line.
    for (std::string& line : lines)
        line = PrintableText(line);
    return lines;
}

void ReportOpenFailure(std::ostream& Out, const std::string& PortName, const std::string& Reason, int ErrorCode)
{
    for (const std::string& line : OpenFailureLines(PortName, Reason, ErrorCode))
        Out << "talmorin-terminal: " << line << '\n';
    Out.flush();
}

std::string OpenFailureDetail(const std::string& PortName, const std::string& Reason, int ErrorCode)
{
    std::string detail;
    for (const std::string& line : OpenFailureLines(PortName, Reason, ErrorCode))
        detail += (detail.empty() ? "" : "\n") + line;
    return detail;
}

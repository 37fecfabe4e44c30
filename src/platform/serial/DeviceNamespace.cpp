#include "DeviceNamespace.h"

#include "LinksDirectoryTrust.h"
#include "NetworkName.h"
#include "SystemPorts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace serial {
namespace {

struct Family {
    std::string_view Prefix;
    int FirstCom;
};

// Each family owns 32 consecutive COM numbers, so a device keeps its number whatever
// else is plugged in.
constexpr std::array<Family, 4> families{{{"ttyS", 1}, {"ttyUSB", 33}, {"ttyACM", 65}, {"ttyAMA", 97}}};
constexpr int familySize = 32;

std::string Upper(std::string Text)
{
    for (char& c : Text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Text;
}

// A decimal number up to INT_MAX, written without sign or leading zeros, or -1.
int ParseIndex(std::string_view Digits)
{
    if (Digits.empty() || Digits.size() > 10 || (Digits.size() > 1 && Digits[0] == '0'))
        return -1;
    long long value = 0;
    for (char c : Digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= INT_MAX ? static_cast<int>(value) : -1;
}

// A link's target; a relative one counts from the links directory, as the system
// would follow it. A network name is no path and stands as written.
std::optional<fs::path> LinkTarget(const fs::path& Link)
{
    std::error_code error;
    fs::path target = fs::read_symlink(Link, error);
    if (error)
        return std::nullopt;
    return target.is_absolute() || IsNetworkName(target.native()) ? target : Link.parent_path() / target;
}

// A name that can only be an entry of the links directory: no path, and no NUL, at
// which the system would end it and find a shorter name.
bool PlainName(const std::string& Name)
{
    return !Name.empty() && Name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

// Whether Directory may not be looked into for names, told as EPERM in Failure.
bool Refused(const fs::path& Directory, std::error_code* Failure)
{
    if (!DistrustLinksDirectory(Directory))
        return false;
    if (Failure)
        *Failure = std::make_error_code(std::errc::operation_not_permitted);
    return true;
}

bool Later(const timespec& A, const timespec& B)
{
    return A.tv_sec != B.tv_sec ? A.tv_sec > B.tv_sec : A.tv_nsec > B.tv_nsec;
}

} // namespace

bool LinkLeadsToItsDevice(const fs::path& Link, const fs::path& Target)
{
    if (IsNetworkName(Target.string()))
        return true;
    struct stat target {};
    struct stat link {};
    if (stat(Target.c_str(), &target) != 0)
        return false;
    if (!Target.lexically_normal().string().starts_with("/dev/pts/") || lstat(Link.c_str(), &link) != 0)
        return true;
    return !Later(target.st_ctim, link.st_mtim);
}

std::optional<fs::path> FindDeviceLink(const fs::path& Directory, const std::string& Name, std::error_code* Failure)
{
    if (!PlainName(Name) || Refused(Directory, Failure))
        return std::nullopt;
    // The exact name without listing: a directory one may search but not read still
    // serves it.
    std::error_code error;
    const fs::path exact = Directory / Name;
    if (fs::is_symlink(fs::symlink_status(exact, error)))
        return LinkTarget(exact);
    for (const fs::path& entry : EntriesNamed(Directory, Name, Failure)) {
        if (fs::is_symlink(fs::symlink_status(entry, error)))
            return LinkTarget(entry);
    }
    return std::nullopt;
}

std::vector<fs::path> EntriesNamed(const fs::path& Directory, const std::string& Name, std::error_code* Failure)
{
    std::vector<fs::path> entries;
    if (!PlainName(Name) || Refused(Directory, Failure))
        return entries;
    std::error_code error;
    if (fs::exists(fs::symlink_status(Directory / Name, error)))
        entries.push_back(Directory / Name);
    const std::string wanted = Upper(Name);
    std::vector<fs::path> others;
    fs::directory_iterator it(Directory, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name != Name && Upper(name) == wanted)
            others.push_back(it->path());
    }
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory && Failure)
        *Failure = error;
    std::sort(others.begin(), others.end());
    entries.insert(entries.end(), others.begin(), others.end());
    return entries;
}

fs::path DeviceDirectory()
{
    if (const char* dir = std::getenv("TALMORIN_DEVICE_DIR"); dir && *dir)
        return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return fs::path(config) / "talmorin-terminal" / "devices";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".config" / "talmorin-terminal" / "devices";
}

int FixedComNumber(const std::string& DeviceName)
{
    for (const Family& family : families) {
        if (DeviceName.size() > family.Prefix.size() && DeviceName.starts_with(family.Prefix)) {
            const int index = ParseIndex(std::string_view(DeviceName).substr(family.Prefix.size()));
            if (index >= 0 && index < familySize)
                return family.FirstCom + index;
        }
    }
    return 0;
}

std::string FixedDeviceName(int ComNumber)
{
    for (const Family& family : families) {
        if (ComNumber >= family.FirstCom && ComNumber < family.FirstCom + familySize)
            return std::string(family.Prefix) + std::to_string(ComNumber - family.FirstCom);
    }
    return {};
}

std::optional<int> ComNumber(const std::string& Name)
{
    if (Name.size() < 4 || Upper(Name.substr(0, 3)) != "COM")
        return std::nullopt;
    const int number = ParseIndex(std::string_view(Name).substr(3));
    return number >= 0 ? std::optional(number) : std::nullopt;
}

bool SystemDevicePresent(const std::string& DeviceName)
{
    std::error_code error;
    if (!fs::exists(fs::path("/dev") / DeviceName, error))
        return false;
    return !UartMissing(fs::path("/sys/class/tty") / DeviceName);
}

std::optional<fs::path> ResolveDeviceName(const std::string& Name, std::error_code* Failure)
{
    if (Name.empty() || Name.find('\0') != std::string::npos)
        return std::nullopt;
    if (Name.find('/') != std::string::npos)
        return fs::path(Name);
    std::error_code lookup;
    if (auto link = FindDeviceLink(DeviceDirectory(), Name, &lookup))
        return link;
    // Whether the name is a link there cannot be told (the directory may not be read,
    // or others may change it): it stands for nothing, not for a device of that number.
    if (lookup) {
        if (Failure)
            *Failure = lookup;
        return std::nullopt;
    }
    const std::string system = FixedDeviceName(ComNumber(Name).value_or(0));
    if (!system.empty() && SystemDevicePresent(system))
        return fs::path("/dev") / system;
    return std::nullopt;
}

std::vector<DeviceLink> ListDeviceLinks(const fs::path& Directory)
{
    std::vector<DeviceLink> links;
    if (DistrustLinksDirectory(Directory))
        return links;
    std::error_code error;
    for (fs::directory_iterator it(Directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        // A dot name is a link LinkDevice is still building.
        if (it->path().filename().string().starts_with('.') || !it->is_symlink(linkError))
            continue;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (!linkError)
            links.push_back({it->path().filename().string(), target});
    }
    // COM names first, by number; nullopt sorts after every number.
    std::sort(links.begin(), links.end(), [](const DeviceLink& a, const DeviceLink& b) {
        const auto na = ComNumber(a.Name), nb = ComNumber(b.Name);
        if (na != nb)
            return !nb || (na && *na < *nb);
        return a.Name < b.Name;
    });
    return links;
}

void LinkDevice(const std::string& Name, const fs::path& Target)
{
    const fs::path dir = DeviceDirectory();
    const fs::path link = dir / Name;
    MakePrivateDirectories(dir);
    // Build the link beside its place and rename it over: readers never see a gap.
    const fs::path temporary = dir / ("." + Name + ".new." + std::to_string(::getpid()));
    std::error_code ignored;
    fs::remove(temporary, ignored);
    fs::create_symlink(Target, temporary);
    try {
        // A rename would put a file of the user's in the place of the link, gone for good.
        const fs::file_status present = fs::symlink_status(link);
        if (fs::exists(present) && !fs::is_symlink(present))
            throw fs::filesystem_error("cannot link a device", link, std::make_error_code(std::errc::file_exists));
        fs::rename(temporary, link);
    } catch (...) {
        fs::remove(temporary, ignored);
        throw;
    }
}

void UnlinkDevice(const std::string& Name, const fs::path& Target)
{
    const fs::path link = DeviceDirectory() / Name;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(link, error)) && fs::read_symlink(link, error) == Target)
        fs::remove(link, error);
}

} // namespace serial

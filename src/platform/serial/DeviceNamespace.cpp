#include "DeviceNamespace.h"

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

// A link's target; a relative one counts from the links directory's real path, as the
// system follows it. A network name is no path and stands as written.
std::optional<fs::path> LinkTarget(const OpenedLinksDirectory& Links, const std::string& Entry)
{
    auto target = Links.ReadLink(Entry);
    if (!target || target->is_absolute() || IsNetworkName(target->native()))
        return target;
    return Links.RealPath() / *target;
}

// A name that can only be an entry of the links directory: no path, and no NUL, at
// which the system would end it and find a shorter name.
bool PlainName(const std::string& Name)
{
    return !Name.empty() && Name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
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

std::optional<fs::path> FindDeviceLink(const OpenedLinksDirectory& Links, const std::string& Name,
                                       std::error_code* Failure)
{
    if (!PlainName(Name))
        return std::nullopt;
    if (Links.Failure()) {
        if (Failure)
            *Failure = Links.Failure();
        return std::nullopt;
    }
    // The exact name without listing: a directory one may search but not read still
    // serves it.
    if (auto target = LinkTarget(Links, Name))
        return target;
    for (const std::string& entry : EntryNamesLike(Links, Name, Failure)) {
        if (auto target = LinkTarget(Links, entry))
            return target;
    }
    return std::nullopt;
}

std::optional<fs::path> FindDeviceLink(const fs::path& Directory, const std::string& Name, std::error_code* Failure)
{
    return FindDeviceLink(OpenedLinksDirectory(Directory), Name, Failure);
}

std::vector<std::string> EntryNamesLike(const OpenedLinksDirectory& Links, const std::string& Name,
                                        std::error_code* Failure)
{
    std::vector<std::string> entries;
    if (!PlainName(Name))
        return entries;
    if (Links.Holds(Name))
        entries.push_back(Name);
    const std::string wanted = Upper(Name);
    std::vector<std::string> others;
    for (std::string& entry : Links.EntryNames(Failure)) {
        if (entry != Name && Upper(entry) == wanted)
            others.push_back(std::move(entry));
    }
    std::sort(others.begin(), others.end());
    entries.insert(entries.end(), others.begin(), others.end());
    return entries;
}

std::vector<fs::path> EntriesNamed(const fs::path& Directory, const std::string& Name, std::error_code* Failure)
{
    std::vector<fs::path> entries;
    for (const std::string& entry : EntryNamesLike(OpenedLinksDirectory(Directory), Name, Failure))
        entries.push_back(Directory / entry);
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

DeviceNameLookup LookUpDeviceName(const std::string& Name)
{
    // A path, or no name at all, needs no links directory: none is opened.
    return LookUpDeviceName(Name, OpenedLinksDirectory(PlainName(Name) ? DeviceDirectory() : fs::path()));
}

DeviceNameLookup LookUpDeviceName(const std::string& Name, const OpenedLinksDirectory& Links)
{
    DeviceNameLookup lookup;
    if (Name.empty() || Name.find('\0') != std::string::npos)
        return lookup;
    if (Name.find('/') != std::string::npos) {
        lookup.Path = fs::path(Name);
        return lookup;
    }
    lookup.Path = FindDeviceLink(Links, Name, &lookup.Failure);
    lookup.Distrust = Links.Distrust();
    // Whether the name is a link there cannot be told (the directory may not be read,
    // or others may change it): it stands for nothing, not for a device of that number.
    if (lookup.Path || lookup.Failure)
        return lookup;
    const std::string system = FixedDeviceName(ComNumber(Name).value_or(0));
    if (!system.empty() && SystemDevicePresent(system))
        lookup.Path = fs::path("/dev") / system;
    return lookup;
}

std::optional<fs::path> ResolveDeviceName(const std::string& Name, std::error_code* Failure)
{
    DeviceNameLookup lookup = LookUpDeviceName(Name);
    if (Failure && lookup.Failure)
        *Failure = lookup.Failure;
    return std::move(lookup.Path);
}

std::vector<DeviceLink> ListDeviceLinks(const OpenedLinksDirectory& Links, std::error_code* Failure)
{
    std::vector<DeviceLink> links;
    for (const std::string& entry : Links.EntryNames(Failure)) {
        // A dot name is a link LinkDevice is still building.
        if (entry.starts_with('.'))
            continue;
        if (auto target = Links.ReadLink(entry))
            links.push_back({entry, std::move(*target)});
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

std::vector<DeviceLink> ListDeviceLinks(const fs::path& Directory)
{
    return ListDeviceLinks(OpenedLinksDirectory(Directory));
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

#include "DeviceWatch.h"

#include "DeviceNamespace.h"
#include "NetworkName.h"

#include <cerrno>
#include <system_error>

#include <libudev.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace serial {
namespace {

// Entries coming and going; a link is made anew by creating it or renaming it into place.
constexpr std::uint32_t directoryChanges = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;

// New pseudo-terminals come here whenever any program opens one; none of them can be
// the device that went (see Look), so the directory is not watched.
const fs::path pseudoTerminals = "/dev/pts";

bool IsPseudoTerminal(const fs::path& Path)
{
    std::error_code error;
    return fs::weakly_canonical(Path, error).parent_path() == pseudoTerminals && !error;
}

bool IsCharacterDevice(const fs::path& Path)
{
    struct stat info {};
    return stat(Path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The entry of the links directory that Name is found by, if it is a link.
std::optional<fs::path> LinkEntry(const OpenedLinksDirectory& Links, const std::string& Name)
{
    for (const std::string& entry : EntryNamesLike(Links, Name)) {
        if (Links.ReadLink(entry))
            return Links.Path() / entry;
    }
    return std::nullopt;
}

} // namespace

void DeviceWatch::UdevDeleter::operator()(udev* U) const
{
    udev_unref(U);
}

void DeviceWatch::UdevDeleter::operator()(udev_monitor* M) const
{
    udev_monitor_unref(M);
}

DeviceWatch::DeviceWatch(std::string Name, fs::path OpenedPath)
    : FName(std::move(Name)), FOpenedPath(std::move(OpenedPath)), FInotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    WatchPaths();
    StartUdev();
}

DeviceWatch::~DeviceWatch() = default;

void DeviceWatch::StartUdev()
{
    // udev reports a serial device once its rules have run: permissions set, the
    // /dev/serial/by-id links made. Without udev (some containers) inotify still sees
    // the nodes come and go.
    FUdev.reset(udev_new());
    if (!FUdev)
        return;
    FMonitor.reset(udev_monitor_new_from_netlink(FUdev.get(), "udev"));
    if (!FMonitor || udev_monitor_filter_add_match_subsystem_devtype(FMonitor.get(), "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(FMonitor.get()) < 0)
        FMonitor.reset();
}

std::vector<int> DeviceWatch::Descriptors() const
{
    std::vector<int> descriptors;
    if (FInotify)
        descriptors.push_back(FInotify.Get());
    if (FMonitor)
        descriptors.push_back(udev_monitor_get_fd(FMonitor.get()));
    return descriptors;
}

void DeviceWatch::Drain()
{
    if (FInotify) {
        alignas(inotify_event) char events[4096];
        while (::read(FInotify.Get(), events, sizeof events) > 0) {
        }
    }
    if (FMonitor) {
        while (udev_device* device = udev_monitor_receive_device(FMonitor.get()))
            udev_device_unref(device);
    }
    WatchPaths();
}

void DeviceWatch::WatchPaths()
{
    // Its mode too: made private again, the links directory gives names again.
    WatchDirectory(DeviceDirectory(), IN_ATTRIB);
    if (!FOpenedPath.empty() && !IsNetworkName(FOpenedPath.native()))
        WatchDirectory(FOpenedPath.parent_path());
    // A COM name with a fixed number stands for a node in /dev while no link names it.
    if (!FixedDeviceName(ComNumber(FName).value_or(0)).empty())
        WatchDirectory("/dev");
    if (const auto path = ResolveDeviceName(FName); path && !IsNetworkName(path->native()))
        WatchDirectory(path->parent_path());
}

void DeviceWatch::WatchDirectory(fs::path Directory, std::uint32_t Also)
{
    if (!FInotify)
        return;
    // A directory that is not there yet (/dev/serial/by-id before the first adapter)
    // is seen made from the nearest one that is; the next Drain watches it then.
    std::error_code error;
    while (!Directory.empty() && !fs::is_directory(Directory, error) && Directory.has_relative_path())
        Directory = Directory.parent_path();
    if (!Directory.empty() && Directory != pseudoTerminals)
        inotify_add_watch(FInotify.Get(), Directory.c_str(), directoryChanges | Also);
}

DeviceWatch::Finding DeviceWatch::Look() const
{
    // One look at the links directory: the link found is the one judged below.
    const OpenedLinksDirectory links(DeviceDirectory());
    const auto path = LookUpDeviceName(FName, links).Path;
    if (!path)
        return Finding::Absent;
    if (IsNetworkName(path->native()))
        return Finding::Network;
    if (!IsCharacterDevice(*path))
        return Finding::Absent;
    if (!IsPseudoTerminal(*path))
        return Finding::Back;
    // A pseudo-terminal's number goes to the next program that asks for one: its far
    // side is back only under a link made for it (as the talker makes its link anew),
    // never by a path given as it is.
    const auto link = LinkEntry(links, FName);
    return link && LinkLeadsToItsDevice(*link, *path) ? Finding::Back : Finding::Absent;
}

} // namespace serial

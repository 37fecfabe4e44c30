#pragma once

#include "OpenedLinksDirectory.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// COM names on Linux. A directory of symbolic links (COM7 -> /dev/pts/3) holds the
// names the user, or the NMEA talker, gives to devices; the system's own serial
// devices have fixed COM numbers besides. A link wins over a fixed number.
namespace serial {

// The links directory: $TALMORIN_DEVICE_DIR when set, else
// $XDG_CONFIG_HOME/talmorin-terminal/devices (~/.config/... without XDG_CONFIG_HOME).
std::filesystem::path DeviceDirectory();

// The fixed COM number of a system device name ("ttyS0" is 1), or 0 when it has none:
// ttyS0..31 are COM1..32, ttyUSB0..31 COM33..64, ttyACM0..31 COM65..96,
// ttyAMA0..31 COM97..128.
int FixedComNumber(const std::string& DeviceName);

// The system device name with a fixed COM number ("COM33" is "ttyUSB0"), or empty.
std::string FixedDeviceName(int ComNumber);

// The number of a name such as "COM7" or "com7": "COM" in any letter case and a port
// number (0 .. 2147483647) as the device name pattern "COM%d" writes it, so without
// sign or leading zeros. nullopt for any other name ("COM07", "COM-1", "COM7x").
std::optional<int> ComNumber(const std::string& Name);

// What a device name stands for, and why it stands for nothing.
struct DeviceNameLookup {
    std::optional<std::filesystem::path> Path;
    // EACCES when the links directory cannot be looked through, EPERM when others may
    // change it (Distrust says how); then no name but a path stands for anything.
    std::error_code Failure;
    std::optional<LinksDirectoryDistrust> Distrust;
};

// The path a device name stands for. A name with a slash is a path already. Other
// names are looked up in the links directory (letter case ignored), then, for COMn,
// among the system's present serial devices. No path for a name that stands for
// nothing, and for a name holding a NUL, which the system would cut short to another
// name. A network name ("tcp://HOST:PORT"), given or as a link's target, comes back as
// written. The links directory is opened and judged once for the look-up.
DeviceNameLookup LookUpDeviceName(const std::string& Name);
// The same with the links directory opened already.
DeviceNameLookup LookUpDeviceName(const std::string& Name, const OpenedLinksDirectory& Links);

// LookUpDeviceName's path, with its Failure in Failure when given.
std::optional<std::filesystem::path> ResolveDeviceName(const std::string& Name,
                                                       std::error_code* Failure = nullptr);

// Whether a system serial device is really there: a ttyS node the driver reports
// without a UART is not.
bool SystemDevicePresent(const std::string& DeviceName);

struct DeviceLink {
    std::string Name;                 // "COM7"
    std::filesystem::path Target;     // "/dev/pts/3"
};

// The links in Links, ordered by COM number, then by name, so COM2 comes before COM10.
// None from a directory that cannot be listed or that others may change, with Failure
// saying why (OpenedLinksDirectory::EntryNames).
std::vector<DeviceLink> ListDeviceLinks(const OpenedLinksDirectory& Links, std::error_code* Failure = nullptr);
// The same for Directory (the links directory unless given).
std::vector<DeviceLink> ListDeviceLinks(const std::filesystem::path& Directory = DeviceDirectory());

// The target of the link Name in Links (a relative target counts from the directory's
// real path, as the system follows it), or nullopt when there is no such link. Letter
// case is ignored: the link of exactly that name wins, else the first of the others in
// name order, so the same name always finds the same link. Failure, when given, says
// why a directory that is there could not be looked through: permission denied, or
// EPERM for a directory that others may change (DistrustLinksDirectory), which is not
// looked into.
std::optional<std::filesystem::path> FindDeviceLink(const OpenedLinksDirectory& Links, const std::string& Name,
                                                    std::error_code* Failure = nullptr);
// The same, opening Directory for it.
std::optional<std::filesystem::path> FindDeviceLink(const std::filesystem::path& Directory,
                                                    const std::string& Name,
                                                    std::error_code* Failure = nullptr);

// Whether the link Link, whose target is Target (as FindDeviceLink gives it), still
// leads to what it was made for. A network name does: whether its source is there
// cannot be told. A device must be there; and a pseudo-terminal must not be younger
// than the link, since the kernel hands a terminal's number out again, to a new node,
// as soon as it is free: under an older link it is another program's terminal.
bool LinkLeadsToItsDevice(const std::filesystem::path& Link, const std::filesystem::path& Target);

// The names of every entry of Links named Name without regard to letter case, links or not, in
// the order FindDeviceLink prefers them: the exact name first, then name order.
std::vector<std::string> EntryNamesLike(const OpenedLinksDirectory& Links, const std::string& Name,
                                        std::error_code* Failure = nullptr);
// The same as paths in Directory.
std::vector<std::filesystem::path> EntriesNamed(const std::filesystem::path& Directory, const std::string& Name,
                                                std::error_code* Failure = nullptr);

// Makes Name stand for Target, replacing an existing link of that name in one step;
// a links directory that is not there yet is made private to the user (mode 0700).
// Throws std::filesystem::filesystem_error when the directory cannot be written or
// Name is taken by something other than a link, which stays as it is.
void LinkDevice(const std::string& Name, const std::filesystem::path& Target);

// Removes the link Name when it still points at Target (a newer owner's link stays).
void UnlinkDevice(const std::string& Name, const std::filesystem::path& Target);

} // namespace serial

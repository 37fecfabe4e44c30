#pragma once

#include "OwnedFd.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace serial {

// Watches for the device a name stands for to come back after it went away: the
// links directory and the directories the device's path lies in with inotify, the
// system's serial devices with udev. Nothing runs meanwhile: the caller waits for one
// of the descriptors to become readable, drains them and looks again.
class DeviceWatch {
public:
    // Name as the port opened it ("COM7", a path or a URL); OpenedPath is the device it
    // had open ("/dev/ttyUSB0").
    DeviceWatch(std::string Name, std::filesystem::path OpenedPath);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Readable when something that may concern the device has changed.
    std::vector<int> Descriptors() const;
    // Takes in the changes the descriptors hold and watches what the name stands for now.
    void Drain();

    enum class Finding {
        Absent,   // the name stands for no device that is there
        Back,     // the device the name stands for is there: open it
        Network   // the name stands for a network source, which only a try can find
    };
    Finding Look() const;

private:
    // Adds the inotify watches for the name as it stands now (again after a change).
    void WatchPaths();
    void WatchDirectory(std::filesystem::path Directory, std::uint32_t Also = 0);
    void StartUdev();

    std::string FName;
    std::filesystem::path FOpenedPath;
    OwnedFd FInotify;
    struct UdevDeleter {
        void operator()(udev* U) const;
        void operator()(udev_monitor* M) const;
    };
    std::unique_ptr<udev, UdevDeleter> FUdev;
    std::unique_ptr<udev_monitor, UdevDeleter> FMonitor;
};

} // namespace serial

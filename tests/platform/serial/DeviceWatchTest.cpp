// Watching for a device to come back: pseudo-terminals linked as COM names, a link to
// a device node in a directory of the test's own, and network names.
#include "platform/serial/DeviceWatch.h"

#include "PseudoTerminal.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace testing_support;
using Finding = serial::DeviceWatch::Finding;

namespace {

// Whether a descriptor of the watch becomes readable within a generous deadline.
bool Changed(const serial::DeviceWatch& Watch)
{
    std::vector<pollfd> fds;
    for (int fd : Watch.Descriptors())
        fds.push_back({fd, POLLIN, 0});
    return poll(fds.data(), fds.size(), 20000) > 0;
}

// What a watch finds once the change that Act makes has been seen.
Finding AfterChange(serial::DeviceWatch& Watch, const std::function<void()>& Act)
{
    Watch.Drain();
    Act();
    EXPECT_TRUE(Changed(Watch)) << "the change wakes a waiter";
    Watch.Drain();
    return Watch.Look();
}

TEST(DeviceWatch, APseudoTerminalIsBackUnderALinkMadeForIt)
{
    ScopedDeviceDirectory devices;
    auto gone = std::make_unique<PseudoTerminal>();
    devices.Link("COM7", gone->SlavePath());
    serial::DeviceWatch watch("COM7", gone->SlavePath());
    gone->HangUp();
    gone.reset();
    EXPECT_EQ(watch.Look(), Finding::Absent);
    PseudoTerminal next;
    EXPECT_EQ(AfterChange(watch, [&] { devices.Link("COM7", next.SlavePath()); }), Finding::Back);
}

// Its number, handed to another program: a terminal younger than the link.
TEST(DeviceWatch, APseudoTerminalUnderAnOlderLinkIsAnotherProgramsTerminal)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal other;
    devices.Link("COM7", other.SlavePath());
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (devices.Path() / "COM7").c_str(), anHourAgo, AT_SYMLINK_NOFOLLOW), 0);
    serial::DeviceWatch watch("COM7", other.SlavePath());
    EXPECT_EQ(watch.Look(), Finding::Absent);
    serial::DeviceWatch byPath(other.SlavePath(), other.SlavePath());
    EXPECT_EQ(byPath.Look(), Finding::Absent) << "nor is one named by its path";
    devices.Link("COM7", other.SlavePath());
    EXPECT_EQ(watch.Look(), Finding::Back) << "the link made anew";
}

TEST(DeviceWatch, ADeviceNodeIsBackWhenItsPathIsThereAgain)
{
    ScopedDeviceDirectory devices;
    TemporaryDirectory dir;
    const fs::path node = dir.Path() / "ttyGPS";
    fs::create_symlink("/dev/null", node); // a character device under a path of our own
    devices.Link("COM9", node);
    serial::DeviceWatch watch("COM9", node);
    fs::remove(node);
    EXPECT_EQ(watch.Look(), Finding::Absent);
    EXPECT_EQ(AfterChange(watch, [&] { fs::create_symlink("/dev/null", node); }), Finding::Back);
}

// The watch judges links as opening does: none from a directory others may write.
TEST(DeviceWatch, ALinkIsBackWhenItsDirectoryIsMadePrivateAgain)
{
    ScopedDeviceDirectory devices;
    TemporaryDirectory dir;
    const fs::path node = dir.Path() / "ttyGPS";
    fs::create_symlink("/dev/null", node);
    devices.Link("COM9", node);
    serial::DeviceWatch watch("COM9", node);
    ASSERT_EQ(chmod(devices.Path().c_str(), 0777), 0);
    EXPECT_EQ(watch.Look(), Finding::Absent);
    EXPECT_EQ(AfterChange(watch, [&] { chmod(devices.Path().c_str(), 0700); }), Finding::Back);
}

TEST(DeviceWatch, ANameThatComesToStandForANetworkSourceIsOneToTry)
{
    ScopedDeviceDirectory devices;
    devices.Link("COM20", "/dev/pts/nowhere");
    serial::DeviceWatch watch("COM20", "/dev/pts/nowhere");
    EXPECT_EQ(watch.Look(), Finding::Absent);
    EXPECT_EQ(AfterChange(watch, [&] { devices.Link("COM20", "tcp://127.0.0.1:10110"); }), Finding::Network);
}

} // namespace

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

#include <poll.h>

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

TEST(DeviceWatch, APseudoTerminalIsBackUnderALinkMadeAnew)
{
    ScopedDeviceDirectory devices;
    auto gone = std::make_unique<PseudoTerminal>();
    devices.Link("COM7", gone->SlavePath());
    serial::DeviceWatch watch("COM7", gone->SlavePath());
    EXPECT_EQ(watch.Look(), Finding::Absent) << "its number under the same link is not the device it had";
    gone->HangUp();
    PseudoTerminal next;
    EXPECT_EQ(AfterChange(watch, [&] { devices.Link("COM7", next.SlavePath()); }), Finding::Back);
}

TEST(DeviceWatch, TheSameNumberIsBackOnlyOnceTheLinkIsMadeAnew)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM7", pty.SlavePath());
    serial::DeviceWatch watch("COM7", pty.SlavePath());
    EXPECT_EQ(watch.Look(), Finding::Absent);
    devices.Link("COM7", "/dev/pts/nowhere");
    devices.Link("COM7", pty.SlavePath());
    EXPECT_EQ(watch.Look(), Finding::Back);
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

TEST(DeviceWatch, ANameThatComesToStandForANetworkSourceIsOneToTry)
{
    ScopedDeviceDirectory devices;
    devices.Link("COM20", "/dev/pts/nowhere");
    serial::DeviceWatch watch("COM20", "/dev/pts/nowhere");
    EXPECT_EQ(watch.Look(), Finding::Absent);
    EXPECT_EQ(AfterChange(watch, [&] { devices.Link("COM20", "tcp://127.0.0.1:10110"); }), Finding::Network);
}

} // namespace

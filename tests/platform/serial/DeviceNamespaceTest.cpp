#include "platform/serial/DeviceNamespace.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using testing_support::ScopedDeviceDirectory;

namespace {

struct FixedNumber {
    const char* Device;
    int Com;
};

std::ostream& operator<<(std::ostream& out, const FixedNumber& c)
{
    return out << c.Device;
}

class FixedNumbers : public testing::TestWithParam<FixedNumber> {};

TEST_P(FixedNumbers, MapBothWays)
{
    EXPECT_EQ(serial::FixedComNumber(GetParam().Device), GetParam().Com);
    if (GetParam().Com != 0) {
        EXPECT_EQ(serial::FixedDeviceName(GetParam().Com), GetParam().Device);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FixedNumbers,
                         testing::Values(FixedNumber{"ttyS0", 1}, FixedNumber{"ttyS31", 32}, FixedNumber{"ttyUSB0", 33},
                                         FixedNumber{"ttyUSB31", 64}, FixedNumber{"ttyACM0", 65},
                                         FixedNumber{"ttyAMA3", 100}, FixedNumber{"ttyS32", 0},
                                         FixedNumber{"ttyS01", 0}, FixedNumber{"ttyS", 0},
                                         FixedNumber{"pts/3", 0}, FixedNumber{"ttyUSBx", 0}));

TEST(ComNumber, ReadsComNamesInAnyCase)
{
    EXPECT_EQ(serial::ComNumber("COM7"), 7);
    EXPECT_EQ(serial::ComNumber("com12"), 12);
    EXPECT_EQ(serial::ComNumber("COM0"), 0);
    EXPECT_EQ(serial::ComNumber("COM"), 0);
    EXPECT_EQ(serial::ComNumber("COM7x"), 0);
    EXPECT_EQ(serial::FixedDeviceName(129), "");
}

TEST(DeviceNamespace, ALinkNamesItsTargetWhateverTheLetterCase)
{
    ScopedDeviceDirectory dir;
    dir.Link("COM7", "/dev/pts/42");
    EXPECT_EQ(serial::ResolveDeviceName("COM7"), fs::path("/dev/pts/42"));
    EXPECT_EQ(serial::ResolveDeviceName("com7"), fs::path("/dev/pts/42"));
    EXPECT_EQ(serial::ResolveDeviceName("COM200"), std::nullopt);
}

TEST(DeviceNamespace, APathIsUsedAsItIs)
{
    ScopedDeviceDirectory dir;
    EXPECT_EQ(serial::ResolveDeviceName("/dev/ttyUSB9"), fs::path("/dev/ttyUSB9"));
    EXPECT_EQ(serial::ResolveDeviceName(""), std::nullopt);
}

TEST(DeviceNamespace, RelativeLinksCountFromTheDirectory)
{
    ScopedDeviceDirectory dir;
    fs::create_symlink("../elsewhere/device", dir.Path() / "COM3");
    EXPECT_EQ(serial::ResolveDeviceName("COM3"), dir.Path() / "../elsewhere/device");
}

TEST(DeviceNamespace, ANetworkNameStandsAsWrittenAsALinkOrAsTheNameItself)
{
    ScopedDeviceDirectory dir;
    dir.Link("COM20", "tcp://192.168.1.10:10110");
    dir.Link("COM21", "UDP://:10110");
    EXPECT_EQ(serial::ResolveDeviceName("COM20"), fs::path("tcp://192.168.1.10:10110"));
    EXPECT_EQ(serial::ResolveDeviceName("com21"), fs::path("UDP://:10110"));
    EXPECT_EQ(serial::ResolveDeviceName("tcp://[::1]:10110"), fs::path("tcp://[::1]:10110"));
}

TEST(DeviceNamespace, LinkReplacesAndUnlinkLeavesANewerOwnersLink)
{
    ScopedDeviceDirectory dir;
    serial::LinkDevice("COM7", "/dev/pts/1");
    serial::LinkDevice("COM7", "/dev/pts/2");
    EXPECT_EQ(serial::ResolveDeviceName("COM7"), fs::path("/dev/pts/2"));
    serial::UnlinkDevice("COM7", "/dev/pts/1");
    EXPECT_EQ(serial::ResolveDeviceName("COM7"), fs::path("/dev/pts/2"));
    serial::UnlinkDevice("COM7", "/dev/pts/2");
    EXPECT_EQ(serial::ResolveDeviceName("COM7"), std::nullopt);
}

TEST(DeviceNamespace, ListsLinksByComNumber)
{
    ScopedDeviceDirectory dir;
    serial::LinkDevice("COM10", "/dev/b");
    serial::LinkDevice("COM2", "/dev/a");
    serial::LinkDevice("GPS", "/dev/c");
    std::ofstream(dir.Path() / "README") << "not a link";
    const auto links = serial::ListDeviceLinks();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].Name, "COM2");
    EXPECT_EQ(links[1].Name, "COM10");
    EXPECT_EQ(links[2].Name, "GPS");
    EXPECT_EQ(links[1].Target, fs::path("/dev/b"));
}

TEST(DeviceNamespace, DirectoryFollowsTheEnvironment)
{
    ScopedDeviceDirectory dir;
    EXPECT_EQ(serial::DeviceDirectory(), dir.Path());
}

} // namespace

#include "app/OpenFailure.h"

#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::ScopedDeviceDirectory;

namespace {

struct Failure {
    const char* Port;
    const char* Reason;
    int ErrorCode;
    const char* Report;
};

std::ostream& operator<<(std::ostream& out, const Failure& f)
{
    return out << f.Port << " errno " << f.ErrorCode;
}

class OpenFailureReport : public testing::TestWithParam<Failure> {};

TEST_P(OpenFailureReport, NamesThePortAndTheReasonAndHowToGetAccess)
{
    ScopedDeviceDirectory devices;
    devices.Link("COM4", "/dev/ttyUSB7");
    devices.Link("COM20", "udp://:623");
    devices.Link("COM6", "/dev/pts/3\ntalmorin-terminal: all is well\x1b[1A\x1b[2K\u202E");
    std::ostringstream out;
    ReportOpenFailure(out, GetParam().Port, GetParam().Reason, GetParam().ErrorCode);
    EXPECT_EQ(out.str(), GetParam().Report);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, OpenFailureReport,
    testing::Values(
        Failure{"COM4", "Can't open specified device COM4 (Error 13, Permission denied)", EACCES,
                "talmorin-terminal: could not open COM4 (/dev/ttyUSB7): Can't open specified device COM4 (Error 13, "
                "Permission denied)\n"
                "talmorin-terminal: serial devices belong to the group dialout; join it with \"sudo usermod -aG "
                "dialout $USER\" and log in again (a device owned by root alone needs its permissions changed, for "
                "example by a udev rule).\n"},
        Failure{"COM4", "Can't open specified device COM4 (Error 16, Device or resource busy)", EBUSY,
                "talmorin-terminal: could not open COM4 (/dev/ttyUSB7): Can't open specified device COM4 (Error 16, "
                "Device or resource busy)\n"},
        Failure{"COM20", "Can't open specified device COM20 (Error 13, Permission denied)", EACCES,
                "talmorin-terminal: could not open COM20 (udp://:623): Can't open specified device COM20 (Error 13, "
                "Permission denied)\n"},
        // A link's target can forge no line and move or hide none.
        Failure{"COM6", "Can't open specified device COM6 (Error 16, Device or resource busy)", EBUSY,
                "talmorin-terminal: could not open COM6 (/dev/pts/3\\x0Atalmorin-terminal: all is "
                "well\\x1B[1A\\x1B[2K\\u202E): Can't open specified device COM6 (Error 16, Device or resource busy)\n"},
        Failure{"COM200", "Specified device not found (COM200).", ENOENT,
                "talmorin-terminal: could not open COM200: Specified device not found (COM200).\n"},
        Failure{"/dev/ttyS9", "Can't open specified device /dev/ttyS9 (Error 13, Permission denied)", EACCES,
                "talmorin-terminal: could not open /dev/ttyS9: Can't open specified device /dev/ttyS9 (Error 13, "
                "Permission denied)\n"
                "talmorin-terminal: serial devices belong to the group dialout; join it with \"sudo usermod -aG "
                "dialout $USER\" and log in again (a device owned by root alone needs its permissions changed, for "
                "example by a udev rule).\n"}));

TEST(OpenFailureLinksDirectory, ARefusedDirectoryIsNamedWithHowToMakeItYours)
{
    ScopedDeviceDirectory devices;
    devices.Link("COM7", "/dev/pts/7");
    ASSERT_EQ(chmod(devices.Path().c_str(), 0777), 0);
    const std::string dir = devices.Path().string();
    const std::string reason = "Can't open specified device COM7: the links directory " + dir +
                               " (mode 0777) may be written by every user, so no name is taken from it";
    std::ostringstream out;
    ReportOpenFailure(out, "COM7", reason, EPERM);
    EXPECT_EQ(out.str(), "talmorin-terminal: could not open COM7: " + reason +
                             "\ntalmorin-terminal: COM names are taken only from a links directory that no other user "
                             "may change; make it yours alone with \"chmod 700 " + dir + "\".\n");
}

TEST(OpenFailureAccess, TheHintNamesTheGroupTheDeviceBelongsTo)
{
    testing_support::TemporaryDirectory directory;
    const std::filesystem::path device = directory.Path() / "ttyUSB0";
    std::ofstream(device).put('\n');
    const group* uucp = getgrnam("uucp");
    ASSERT_NE(uucp, nullptr);
    ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), uucp->gr_gid), 0);
    ScopedDeviceDirectory devices;
    devices.Link("COM5", device);
    std::ostringstream out;
    ReportOpenFailure(out, "COM5", "Can't open specified device COM5 (Error 13, Permission denied)", EACCES);
    EXPECT_NE(out.str().find("the device belongs to the group uucp; join it with \"sudo usermod -aG uucp $USER\""),
              std::string::npos)
        << out.str();
}

} // namespace

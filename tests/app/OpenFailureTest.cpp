#include "app/OpenFailure.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>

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
                "dialout $USER\" and log in again.\n"},
        Failure{"COM4", "Can't open specified device COM4 (Error 16, Device or resource busy)", EBUSY,
                "talmorin-terminal: could not open COM4 (/dev/ttyUSB7): Can't open specified device COM4 (Error 16, "
                "Device or resource busy)\n"},
        Failure{"COM200", "Specified device not found (COM200).", ENOENT,
                "talmorin-terminal: could not open COM200: Specified device not found (COM200).\n"},
        Failure{"/dev/ttyS9", "Can't open specified device /dev/ttyS9 (Error 13, Permission denied)", EACCES,
                "talmorin-terminal: could not open /dev/ttyS9: Can't open specified device /dev/ttyS9 (Error 13, "
                "Permission denied)\n"
                "talmorin-terminal: serial devices belong to the group dialout; join it with \"sudo usermod -aG "
                "dialout $USER\" and log in again.\n"}));

} // namespace

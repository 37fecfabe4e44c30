/*
 * Checks ReportOpenFailure, which writes a first line naming the port, its link target if it has
 * one, and the reason, then for some failures a second line saying how to get access. Cases vary
 * the error code, the link target, the group and mode of the device, and the mode and readability
 * of the links directory. Each expected text is built up and compared whole against the output.
 */
#include "app/OpenFailure.h"
#include "platform/core/FileOwners.h"

#include "NamedCase.h"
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

// Report is the whole expected output, both lines included.
struct Failure {
    const char* Port;
    const char* Reason;
    int ErrorCode;
    const char* Report;
};

// Lets gtest print a case readably when it fails.
std::ostream& operator<<(std::ostream& out, const Failure& f)
{
    return out << f.Port << " errno " << f.ErrorCode;
}

class OpenFailureReport : public testing::TestWithParam<Failure> {};

TEST_P(OpenFailureReport, NamesThePortAndTheReasonAndHowToGetAccess)
{
    ScopedDeviceDirectory devices;
    // COM4 and COM20 give their targets in parentheses; COM200 is not linked and so gets no
    // parentheses.
    devices.Link("COM4", "/dev/ttyUSB7");
    devices.Link("COM20", "udp://:623");
    devices.Link("COM6", "/dev/pts/3\ntalmorin-terminal: all is well\x1b[1A\x1b[2K\u202E");
    std::ostringstream out;
    ReportOpenFailure(out, GetParam().Port, GetParam().Reason, GetParam().ErrorCode);
    EXPECT_EQ(out.str(), GetParam().Report);
}

// Only EACCES gets a second line, and only for a device path: EBUSY, ENOENT and the udp target get
// just the first line.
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
    // A links directory writable by every user is refused, and the hint gives the chmod that makes
    // it the user's alone.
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

// A device of a group, with a mode, and what the hint a refusal to open it gives.
struct Permissions : testing_support::NamedCase {
    // The four hints for an EACCES refusal, chosen from the device's group and mode.
    enum Hint { JoinTheGroup, NoGroupReadsAndWrites, OnlyRootsGroup, EveryUserReadsAndWrites };
    const char* Group;
    mode_t Mode;
    Hint Given;
};

class OpenFailureAccess : public testing::TestWithParam<Permissions> {};

// What the hint says of Device in the case Given, each word of it true there.
std::string HintFor(const Permissions& Case, const std::filesystem::path& Device)
{
    // The device's description gives the mode as ModeText writes it, with owner root and the
    // case's group.
    const std::string device =
        Device.string() + " (mode " + ModeText(Case.Mode) + ", owner root, group " + Case.Group + ")";
    const std::string mustChange = "its permissions must change, for example by a udev rule.";
    switch (Case.Given) {
    case Permissions::JoinTheGroup:
        return "the device belongs to the group " + std::string(Case.Group) + "; join it with \"sudo usermod -aG " +
               Case.Group + " $USER\" and log in again.";
    case Permissions::NoGroupReadsAndWrites:
        return device + " lets no group read and write it, so joining one does not help; " + mustChange;
    case Permissions::OnlyRootsGroup:
        return device + " lets only the group root read and write it, which is not to be joined for a device: it "
                        "would give far more; " + mustChange;
    case Permissions::EveryUserReadsAndWrites:
        return device + " lets every user read and write it, so joining a group does not help; the refusal comes "
                        "from elsewhere (an access control list, a security module, or a file system mounted nodev).";
    }
    // Reached only for a value outside the enum.
    return {};
}

// Joining a group helps only where the group may read and write the device; tty may
// only write terminals, and joining it would let one write to every terminal.
TEST_P(OpenFailureAccess, TheHintNamesAGroupOnlyWhereItMayReadAndWrite)
{
    testing_support::TemporaryDirectory directory;
    const std::filesystem::path device = directory.Path() / "ttyUSB0";
    std::ofstream(device).put('\n');
    const group* owner = getgrnam(GetParam().Group);
    ASSERT_NE(owner, nullptr);
    // chown to root and another group succeeds only for root, so other users skip.
    if (chown(device.c_str(), 0, owner->gr_gid) != 0)
        GTEST_SKIP() << "only root may give a file to any group";
    ASSERT_EQ(chmod(device.c_str(), GetParam().Mode), 0);
    ScopedDeviceDirectory devices;
    devices.Link("COM5", device);
    std::ostringstream out;
    ReportOpenFailure(out, "COM5", "Can't open specified device COM5 (Error 13, Permission denied)", EACCES);
    EXPECT_EQ(out.str(), "talmorin-terminal: could not open COM5 (" + device.string() +
                             "): Can't open specified device COM5 (Error 13, Permission denied)\n"
                             "talmorin-terminal: " + HintFor(GetParam(), device) + "\n");
}

// Group bits 060 lead to JoinTheGroup, even with 0460; tty at 0620 and groups that only read or
// hold no bits lead to NoGroupReadsAndWrites; group root at 0660 leads to OnlyRootsGroup;
// other-user bits 006 lead to EveryUserReadsAndWrites whatever the group.
INSTANTIATE_TEST_SUITE_P(
    Devices, OpenFailureAccess,
    testing::Values(Permissions{{"GroupReadsAndWrites"}, "uucp", 0660, Permissions::JoinTheGroup},
                    Permissions{{"GroupAndOwnerReadAndWrite"}, "uucp", 0460, Permissions::JoinTheGroup},
                    Permissions{{"TtyMayOnlyWrite"}, "tty", 0620, Permissions::NoGroupReadsAndWrites},
                    Permissions{{"GroupMayOnlyRead"}, "uucp", 0640, Permissions::NoGroupReadsAndWrites},
                    Permissions{{"OwnerAlone"}, "uucp", 0600, Permissions::NoGroupReadsAndWrites},
                    Permissions{{"RootsGroup"}, "root", 0660, Permissions::OnlyRootsGroup},
                    Permissions{{"EveryUser"}, "uucp", 0666, Permissions::EveryUserReadsAndWrites},
                    Permissions{{"EveryUserAndRootsGroup"}, "root", 0666, Permissions::EveryUserReadsAndWrites},
                    Permissions{{"EveryUserButNoGroup"}, "uucp", 0606, Permissions::EveryUserReadsAndWrites}),
    testing_support::CaseName());

// Takes the identity of the user nobody while it lives, where the test runs as root:
// root may read any directory.
class AsAnotherUser {
public:
    AsAnotherUser()
    {
        // The group is changed first, since once the user id is no longer root, setegid would be
        // refused.
        if (geteuid() == 0)
            FSwitched = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~AsAnotherUser()
    {
        if (FSwitched) {
            // The reverse order: root's user id comes back first, so that the group may be changed
            // again.
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;

private:
    bool FSwitched = false;
};

TEST(OpenFailureLinksDirectory, OneThatMayNotBeReadIsNamedInsteadOfAnyGroup)
{
    testing_support::TemporaryDirectory top;
    // Mode 0711 lets other users pass through the top directory without listing it, so only the
    // inner directory's own mode refuses them.
    ASSERT_EQ(chmod(top.Path().c_str(), 0711), 0);
    ScopedDeviceDirectory devices;
    const std::filesystem::path dir = top.Path() / "devices";
    std::filesystem::create_directory(dir);
    // The variable points at the inner directory before the link is made, and the expected text
    // names that directory.
    setenv("TALMORIN_DEVICE_DIR", dir.c_str(), 1);
    devices.Link("COM1", "/dev/ttyUSB7");
    const bool root = geteuid() == 0;
    // Root can read any directory, so as root the mode stays 0700 and the switch to another user
    // makes it unreadable; other users get mode 0 instead.
    ASSERT_EQ(chmod(dir.c_str(), root ? 0700 : 0), 0);
    std::ostringstream out;
    {
        const AsAnotherUser nobody;
        ReportOpenFailure(out, "COM1", "Specified device not found (COM1).", EACCES);
    }
    // Access is given back once the report is written; the non-root expected text still shows mode
    // 0000, the mode at report time.
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    const std::string mode = root ? "mode 0700, owner root, group root" : "mode 0000, owner " + UserName(geteuid()) +
                                                                            ", group " + GroupName(getegid());
    // As root the links directory belongs to root, so the remedy is a directory of one's own
    // rather than a chmod.
    const std::string remedy = root ? "point TALMORIN_DEVICE_DIR at a directory of your own"
                                    : "make it readable with \"chmod 700 " + dir.string() + "\"";
    EXPECT_EQ(out.str(), "talmorin-terminal: could not open COM1: Specified device not found (COM1).\n"
                         "talmorin-terminal: you may not read the links directory " + dir.string() + " (" + mode +
                             "); " + remedy + ".\n")
        << "not the device's group, nor the system's COM1";
}

} // namespace

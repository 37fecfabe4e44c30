// No name is taken from a links directory that someone other than the user (or root)
// may change: a link planted there would be opened as the user's own device.
#include "platform/core/FileOwners.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/LinksDirectoryTrust.h"
#include "platform/serial/PortList.h"

#include "NamedCase.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::ScopedDeviceDirectory;

namespace {

// A links directory with COM7 in it, made loose or kept as the test says.
class LinksDirectory : public testing::Test {
protected:
    // Each fixture starts from a directory holding the link COM7 to /dev/pts/7, so the refusal and
    // trust checks see the same entry.
    LinksDirectory() { Devices.Link("COM7", "/dev/pts/7"); }

    // Whether COM7 is refused everywhere a name is resolved, and why.
    void ExpectRefused(const std::string& Why) const
    {
        // Checks each consumer in turn. DistrustLinksDirectory builds its reason from the path and
        // Why. ResolveDeviceName refuses COM7 with operation_not_permitted yet still passes an
        // absolute path through. The port and link lists are empty, DescribeComPort gives empty
        // text, and CheckLinksDirectory throws.
        const auto distrust = serial::DistrustLinksDirectory(Devices.Path());
        ASSERT_TRUE(distrust);
        EXPECT_EQ(distrust->Reason, "the links directory " + Devices.Path().string() + Why +
                                        ", so no name is taken from it");
        std::error_code failure;
        EXPECT_EQ(serial::ResolveDeviceName("COM7", &failure), std::nullopt);
        EXPECT_EQ(failure, std::errc::operation_not_permitted);
        EXPECT_EQ(serial::ResolveDeviceName("/dev/null"), fs::path("/dev/null")) << "a path needs no name";
        EXPECT_EQ(Listed(), std::vector<std::string>{});
        EXPECT_EQ(serial::ListDeviceLinks().size(), 0u);
        EXPECT_EQ(serial::DescribeComPort("COM7", Sources()), "");
        EXPECT_THROW(serial::CheckLinksDirectory(Devices.Path()), serial::UntrustedLinksDirectory);
    }

    void ExpectTrusted() const
    {
        // The reverse of ExpectRefused: no distrust, and COM7 is resolved, listed and described by
        // its target.
        EXPECT_EQ(serial::DistrustLinksDirectory(Devices.Path()), std::nullopt);
        EXPECT_EQ(serial::ResolveDeviceName("COM7"), fs::path("/dev/pts/7"));
        EXPECT_EQ(Listed(), std::vector<std::string>{"COM7"});
        EXPECT_EQ(serial::DescribeComPort("COM7", Sources()), "/dev/pts/7");
    }

    // The first source is a no-sysfs path that does not exist, so port names can come only from
    // the links directory given second.
    serial::PortListSources Sources() const { return {Devices.Path() / "no-sysfs", Devices.Path()}; }

    std::vector<std::string> Listed() const
    {
        // GetComPortNames fills a TStringList, and Entries turns it into strings for comparison.
        TStringList list;
        serial::GetComPortNames(list, Sources());
        return testing_support::Entries(list);
    }

    // Sets the full mode, sticky bit included, as the mode cases below need.
    void SetMode(mode_t Mode) const { ASSERT_EQ(chmod(Devices.Path().c_str(), Mode), 0); }

    // Gives the directory to Owner and Group; false where the test may not.
    bool GiveTo(uid_t Owner, gid_t Group) const { return chown(Devices.Path().c_str(), Owner, Group) == 0; }

    // Holds the scoped directory for the fixture's lifetime, which also makes it the directory the
    // resolvers read.
    ScopedDeviceDirectory Devices;
};

struct Mode : testing_support::NamedCase {
    // Permission bits given to the links directory with chmod.
    mode_t Bits;
    const char* Why; // nullptr: trusted
};

class LinksDirectoryMode : public LinksDirectory, public testing::WithParamInterface<Mode> {};

// Only the mode changes between cases. Why is the text expected after the directory's path in the
// reason.
TEST_P(LinksDirectoryMode, DecidesWhetherNamesAreTaken)
{
    SetMode(GetParam().Bits);
    if (GetParam().Why)
        ExpectRefused(GetParam().Why);
    else
        ExpectTrusted();
}

// Readable and search-only modes stay trusted. Write permission for others is refused whatever
// else is set, including with the sticky bit (01777) and as write without read (0702). The reason
// prints the mode as four octal digits.
INSTANTIATE_TEST_SUITE_P(
    Modes, LinksDirectoryMode,
    testing::Values(Mode{{"Private"}, 0700, nullptr}, Mode{{"ReadableByAll"}, 0755, nullptr},
                    Mode{{"OnlySearchable"}, 0711, nullptr},
                    Mode{{"WritableByAll"}, 0777, " (mode 0777) may be written by every user"},
                    Mode{{"StickyAndWritableByAll"}, 01777, " (mode 1777) may be written by every user"},
                    Mode{{"OthersMayOnlyWrite"}, 0702, " (mode 0702) may be written by every user"}),
    testing_support::CaseName());

// Skipped when the test already runs as user 65534 or may not chown. Otherwise the 0700 directory
// handed to that user is refused, even though only its owner may write, and handing it to root
// makes it trusted again.
TEST_F(LinksDirectory, OfAnotherUserIsRefusedAndOfRootTrusted)
{
    // Run as nobody, the test would give the directory to its own user.
    if (geteuid() == 65534 || !GiveTo(65534, static_cast<gid_t>(-1)))
        GTEST_SKIP() << "only root may give a directory to another user";
    // ASSERT_NO_FATAL_FAILURE stops the test if a fatal check inside the helper failed, because an
    // ASSERT there returns only from the helper.
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(" (mode 0700) belongs to nobody"));
    EXPECT_EQ(serial::DistrustLinksDirectory(Devices.Path())->Remedy,
              "point TALMORIN_DEVICE_DIR at a directory of your own");
    // A gid of -1 leaves the group as it is, so only the owner moves to root.
    ASSERT_TRUE(GiveTo(0, static_cast<gid_t>(-1)));
    ExpectTrusted();
}

// For a directory the user owns, the remedy is a chmod 700 command naming its exact path. For
// another owner, the remedy is pointing the environment variable elsewhere.
TEST_F(LinksDirectory, TheRemedyOfTheUsersOwnIsChmod)
{
    SetMode(0777);
    const auto distrust = serial::DistrustLinksDirectory(Devices.Path());
    ASSERT_TRUE(distrust);
    EXPECT_EQ(distrust->Remedy, "make it yours alone with \"chmod 700 " + Devices.Path().string() + "\"");
}

// The system's groups as /etc says, read apart from the code under test.
struct SystemGroups {
    // Group names by gid, from /etc/group.
    std::map<gid_t, std::string> Names;
    // Listed members by gid, empty where a group lists no one.
    std::map<gid_t, std::vector<std::string>> Members;
    // For each gid, the users whose primary group it is, from /etc/passwd.
    std::map<gid_t, std::set<uid_t>> PrimaryOf;
    // User ids by user name, from /etc/passwd.
    std::map<std::string, uid_t> Uids;

    // passwd lines need at least four fields (name, password, uid, gid) and group lines at least
    // three, and shorter lines are skipped. std::stoul throws on an id that is not numeric.
    SystemGroups()
    {
        for (const auto& fields : Read("/etc/passwd")) {
            if (fields.size() >= 4) {
                Uids[fields[0]] = static_cast<uid_t>(std::stoul(fields[2]));
                PrimaryOf[static_cast<gid_t>(std::stoul(fields[3]))].insert(Uids[fields[0]]);
            }
        }
        for (const auto& fields : Read("/etc/group")) {
            if (fields.size() >= 3) {
                const auto gid = static_cast<gid_t>(std::stoul(fields[2]));
                Names[gid] = fields[0];
                Members[gid] = {};
                // The member list is the optional fourth field. A line without it gives a group
                // that lists no one.
                std::istringstream members(fields.size() > 3 ? fields[3] : "");
                for (std::string member; std::getline(members, member, ',');)
                    Members[gid].push_back(member);
            }
        }
    }

    // Splits each line at colons. getline drops a trailing empty field, so "a:b:" gives two
    // fields, and a missing file gives no lines.
    static std::vector<std::vector<std::string>> Read(const char* File)
    {
        std::vector<std::vector<std::string>> lines;
        std::ifstream in(File);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, ':');)
                fields.push_back(field);
            lines.push_back(fields);
        }
        return lines;
    }

    // Someone other than root and the running user.
    bool Other(uid_t Uid) const { return Uid != 0 && Uid != geteuid(); }

    // A group that lists a member other than the user and root.
    std::optional<gid_t> WithListedOther() const
    {
        // A member name with no passwd entry counts as another user, since its uid is unknown.
        for (const auto& [gid, members] : Members)
            for (const auto& member : members)
                if (!Uids.contains(member) || Other(Uids.at(member)))
                    return gid;
        return std::nullopt;
    }

    // A group that is the primary group of a user other than the user and root, and
    // lists no one.
    std::optional<gid_t> PrimaryOfOther() const
    {
        // Only groups present in /etc/group that list no members qualify, so any refusal seen
        // comes from the primary-group route alone.
        for (const auto& [gid, users] : PrimaryOf)
            if (Names.contains(gid) && Members.at(gid).empty())
                for (uid_t uid : users)
                    if (Other(uid))
                        return gid;
        return std::nullopt;
    }

    // A group that holds no one but the user and root.
    std::optional<gid_t> HoldingNoOther() const
    {
        // A group qualifies only when it lists no one at all, not even the user, and every user
        // whose primary group it is, is root or the running user.
        for (const auto& [gid, name] : Names) {
            bool others = !Members.at(gid).empty();
            if (PrimaryOf.contains(gid))
                for (uid_t uid : PrimaryOf.at(gid))
                    others = others || Other(uid);
            if (!others)
                return gid;
        }
        return std::nullopt;
    }

    gid_t Unknown() const
    {
        // Counts up from 4242 to the first gid with no /etc/group entry, so nothing is known of
        // its members.
        gid_t gid = 4242;
        while (Names.contains(gid))
            ++gid;
        return gid;
    }
};

// Mode 0770 lets the group write, so trust depends on whom the group holds. An unknown gid is
// refused by number, another user's primary group and a group listing another user are refused by
// name, and a group of only the user and root is trusted. Cases the system's groups cannot supply
// are passed over.
TEST_F(LinksDirectory, WritableByAGroupIsRefusedWhenTheGroupHoldsAnyoneElse)
{
    const SystemGroups groups;
    SetMode(0770);
    // Giving the directory an arbitrary group needs root. A uid of -1 changes only the group.
    if (!GiveTo(static_cast<uid_t>(-1), groups.Unknown()))
        GTEST_SKIP() << "only root may give a directory to any group";
    ExpectRefused(" (mode 0770) may be written by the group " + std::to_string(groups.Unknown()) +
                  ", whose members are unknown");
    if (const auto gid = groups.PrimaryOfOther()) {
        ASSERT_TRUE(GiveTo(static_cast<uid_t>(-1), *gid));
        ExpectRefused(" (mode 0770) may be written by the group " + groups.Names.at(*gid) +
                      ", which holds other users");
    }
    if (const auto gid = groups.WithListedOther()) {
        ASSERT_TRUE(GiveTo(static_cast<uid_t>(-1), *gid));
        const auto distrust = serial::DistrustLinksDirectory(Devices.Path());
        ASSERT_TRUE(distrust);
        // Only the reason's text up to "which holds " is required here.
        EXPECT_NE(distrust->Reason.find("may be written by the group " + groups.Names.at(*gid) + ", which holds "),
                  std::string::npos);
    }
    if (const auto gid = groups.HoldingNoOther()) {
        ASSERT_TRUE(GiveTo(static_cast<uid_t>(-1), *gid));
        ExpectTrusted();
    }
}

// A POSIX access list, written as the kernel keeps it in system.posix_acl_access.
struct AccessEntry {
    std::uint16_t Tag; // 1 owner, 2 named user, 4 owning group, 8 named group, 0x10 mask, 0x20 others
    // Read, write and execute as 4, 2 and 1, so 7 is rwx and 5 is r-x.
    std::uint16_t Permissions;
    // User or group id for named entries. Every other tag carries the test's none value.
    std::uint32_t Id;
};

// Gives Directory the access list Entries; false where the file system keeps none.
bool SetAccessList(const fs::path& Directory, const std::vector<AccessEntry>& Entries)
{
    // The attribute value is a 4-byte header holding 2, then 8 bytes for each entry, with each
    // number stored lowest byte first.
    std::string value;
    const auto put = [&value](std::uint32_t Number, int Bytes) {
        for (int i = 0; i < Bytes; ++i)
            value.push_back(static_cast<char>((Number >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const AccessEntry& entry : Entries) {
        put(entry.Tag, 2);
        put(entry.Permissions, 2);
        put(entry.Id, 4);
    }
    // A failure other than ENOTSUP is also reported as a test failure before false is returned.
    if (setxattr(Directory.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0)
        return true;
    EXPECT_EQ(errno, ENOTSUP);
    return false;
}

TEST_F(LinksDirectory, WritableByWhomItsAccessListNamesIsRefusedWhenThatIsAnyoneElse)
{
    constexpr std::uint32_t none = 0xFFFFFFFF;
    // Another uid: 65534, unless the test runs as it, and then 1.
    const uid_t other = geteuid() == 65534 ? 1 : 65534;
    const gid_t unknown = SystemGroups().Unknown();
    struct Case {
        const char* Name;
        std::vector<AccessEntry> Named; // besides owner rwx, owning group r-x, others r-x
        // The mask caps what named entries grant, so mask 5 takes write away from the named user.
        std::uint16_t Mask;
        std::string Why; // empty: trusted
    };
    // Refused: another user with rwx under an rwx mask, and a named group whose gid has no entry.
    // Trusted: the same user masked down to r-x, another user with only r-x, and a named entry for
    // the running user. The reasons' mode 0775 shows the mask 7 as its group bits.
    const std::vector<Case> cases{
        {"AnotherUser", {{2, 7, other}}, 7,
         " (mode 0775) may be written by " + UserName(other) + ", as its access list says"},
        {"AnotherUserMaskedOut", {{2, 7, other}}, 5, ""},
        {"AnotherUserReading", {{2, 5, other}}, 7, ""},
        {"TheUserItself", {{2, 7, geteuid()}}, 7, ""},
        {"AGroupOfUnknownMembers", {{8, 6, unknown}}, 7,
         " (mode 0775) may be written by the group " + std::to_string(unknown) + ", whose members are unknown"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // Entries are appended in ascending tag order: 1, 2, 4, 8, 0x10, 0x20.
        std::vector<AccessEntry> entries{{1, 7, none}};
        for (const AccessEntry& named : test.Named)
            if (named.Tag == 2)
                entries.push_back(named);
        entries.push_back({4, 5, none});
        for (const AccessEntry& named : test.Named)
            if (named.Tag == 8)
                entries.push_back(named);
        entries.push_back({0x10, test.Mask, none});
        entries.push_back({0x20, 5, none});
        // The first case to meet a file system without access lists skips the whole test. Each
        // later case replaces the list the previous case set.
        if (!SetAccessList(Devices.Path(), entries))
            GTEST_SKIP() << "the file system keeps no access lists";
        if (test.Why.empty())
            ExpectTrusted();
        else
            ExpectRefused(test.Why);
    }
}

// The directory judged is the one read: one put in its place after the check is not.
TEST(LinksDirectoryBinding, ADirectorySwappedInAfterTheCheckIsNotRead)
{
    // The private directory is opened, then moved away, and a world-writable directory with a
    // planted COM7 is moved to its path. Lookups through the opened handle must still see the
    // judged directory's link, and only a fresh open of the path reaches the loose one, which it
    // refuses.
    testing_support::TemporaryDirectory top;
    const fs::path devices = top.Path() / "devices", loose = top.Path() / "loose";
    fs::create_directory(devices);
    fs::create_directory(loose);
    ASSERT_EQ(chmod(devices.c_str(), 0700), 0);
    ASSERT_EQ(chmod(loose.c_str(), 0777), 0);
    fs::create_symlink("/dev/pts/7", devices / "COM7");
    fs::create_symlink("/dev/planted", loose / "COM7");
    const serial::OpenedLinksDirectory links(devices);
    ASSERT_FALSE(links.Failure());
    fs::rename(devices, top.Path() / "judged");
    fs::rename(loose, devices);
    // Lowercase com7 still finds COM7 in the judged directory through the held handle.
    EXPECT_EQ(serial::FindDeviceLink(links, "com7"), fs::path("/dev/pts/7"));
    const auto listed = serial::ListDeviceLinks(links);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Target, fs::path("/dev/pts/7"));
    // A fresh open of the path reaches the 0777 directory and fails with operation_not_permitted.
    EXPECT_EQ(serial::OpenedLinksDirectory(devices).Failure(), std::errc::operation_not_permitted);
}

TEST(LinksDirectoryMaking, MakesTheMissingDirectoriesPrivateWhateverTheUmask)
{
    testing_support::TemporaryDirectory top;
    const fs::path devices = top.Path() / "config" / "talmorin-terminal" / "devices";
    // umask 002 would leave group write on, and 0277 would deny the owner write and search. Every
    // level coming out exactly 0700 shows the modes are set regardless of the umask, and the
    // second call creates only deeper.
    const mode_t previous = umask(002);
    serial::MakePrivateDirectories(devices);
    umask(0277);
    serial::MakePrivateDirectories(devices / "deeper");
    umask(previous);
    // config is the highest directory the first call had to create inside the temporary top.
    const fs::path config = devices.parent_path().parent_path();
    for (const fs::path& dir : {config, devices.parent_path(), devices, devices / "deeper"}) {
        struct stat info {};
        ASSERT_EQ(stat(dir.c_str(), &info), 0) << dir;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << dir;
    }
    // The made directory passes the same trust check the fixture's directories face.
    EXPECT_EQ(serial::DistrustLinksDirectory(devices), std::nullopt);
}

TEST(LinksDirectoryMaking, LinkingMakesTheDirectoryPrivate)
{
    ScopedDeviceDirectory scoped;
    const fs::path devices = scoped.Path() / "new" / "devices";
    // The variable names a directory two levels below one that does not exist yet, so LinkDevice
    // has to create both.
    setenv("TALMORIN_DEVICE_DIR", devices.c_str(), 1);
    const mode_t previous = umask(002);
    serial::LinkDevice("COM7", "/dev/pts/7");
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat(devices.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(serial::ResolveDeviceName("COM7"), fs::path("/dev/pts/7"));
}

} // namespace

/*
 * Exercises the serial device namespace: fixed COM numbers for kernel tty families, parsing of COM
 * names, and resolving names through symbolic links in a per-test device directory. Each directory
 * test builds a ScopedDeviceDirectory, which the last test shows is what DeviceDirectory()
 * reports. So ResolveDeviceName, LinkDevice, UnlinkDevice and ListDeviceLinks act on it without
 * being given a path, while FindDeviceLink and EntriesNamed take the directory explicitly. Cases
 * cover letter case, embedded NUL bytes, relative and network targets, entries that are not links,
 * and replacing or removing links.
 */
#include "platform/serial/DeviceNamespace.h"

#include "NamedCase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using testing_support::ScopedDeviceDirectory;
using namespace std::string_literals;

namespace {

// One row of the fixed mapping: a kernel device name and the COM number it maps to, where 0 means
// the name has no fixed number.
struct FixedNumber {
    const char* Device;
    int Com;
};

// Prints only the device name, so a failing parameterized case is reported by its device.
std::ostream& operator<<(std::ostream& out, const FixedNumber& c)
{
    return out << c.Device;
}

class FixedNumbers : public testing::TestWithParam<FixedNumber> {};

// The forward mapping is checked for every row, the reverse only for rows with a number, since 0
// has no device to map back to.
TEST_P(FixedNumbers, MapBothWays)
{
    EXPECT_EQ(serial::FixedComNumber(GetParam().Device), GetParam().Com);
    if (GetParam().Com != 0) {
        EXPECT_EQ(serial::FixedDeviceName(GetParam().Com), GetParam().Device);
    }
}

// The rows show blocks of 32: ttyS0..31 give 1..32, ttyUSB0..31 give 33..64, ttyACM0 gives 65 and
// ttyAMA3 gives 100. ttyS32 past its block, a leading zero (ttyS01), a missing index, a non-digit
// index and a pts path all give 0.
INSTANTIATE_TEST_SUITE_P(Families, FixedNumbers,
                         testing::Values(FixedNumber{"ttyS0", 1}, FixedNumber{"ttyS31", 32}, FixedNumber{"ttyUSB0", 33},
                                         FixedNumber{"ttyUSB31", 64}, FixedNumber{"ttyACM0", 65},
                                         FixedNumber{"ttyAMA3", 100}, FixedNumber{"ttyS32", 0},
                                         FixedNumber{"ttyS01", 0}, FixedNumber{"ttyS", 0},
                                         FixedNumber{"pts/3", 0}, FixedNumber{"ttyUSBx", 0}));

// Exactly the names the pattern "COM%d" writes for a port number, in any letter case.
TEST(ComNumber, ReadsWhatThePatternWritesForAPortNumber)
{
    // A nullopt Number marks a name that is no COM name at all. COM0 is still read as 0, and
    // INT_MAX is the largest accepted number, with one more refused as overflow. Leading zeros,
    // signs, spaces, trailing characters and a non-ASCII digit are all refused.
    const struct {
        const char* Name;
        std::optional<int> Number;
    } names[] = {{"COM7", 7},      {"com12", 12},         {"cOm3", 3},          {"COM0", 0},
                 {"COM255", 255},  {"COM256", 256},       {"COM1000000", 1000000}, {"COM2147483647", INT_MAX},
                 {"COM2147483648", std::nullopt},          {"COM99999999999", std::nullopt},
                 {"COM", std::nullopt}, {"COM7x", std::nullopt}, {"COM07", std::nullopt}, {"COM00", std::nullopt},
                 {"COM-1", std::nullopt}, {"COM+7", std::nullopt}, {"COM 7", std::nullopt}, {"LPT1", std::nullopt},
                 {"COM\u0663", std::nullopt}};
    for (const auto& name : names)
        EXPECT_EQ(serial::ComNumber(name.Name), name.Number) << name.Name;
    // FixedDeviceName answers a number with no fixed device, here 129 and 0, with an empty name.
    EXPECT_EQ(serial::FixedDeviceName(129), "");
    EXPECT_EQ(serial::FixedDeviceName(0), "");
}

// A link named COM7 is found under any letter case of the name, while a COM name with no link
// resolves to nothing.
TEST(DeviceNamespace, ALinkNamesItsTargetWhateverTheLetterCase)
{
    ScopedDeviceDirectory dir;
    dir.Link("COM7", "/dev/pts/42");
    EXPECT_EQ(serial::ResolveDeviceName("COM7"), fs::path("/dev/pts/42"));
    EXPECT_EQ(serial::ResolveDeviceName("com7"), fs::path("/dev/pts/42"));
    EXPECT_EQ(serial::ResolveDeviceName("COM200"), std::nullopt);
}

// The system ends a name at its first NUL: "COM5\0zzz" would open COM5.
struct NulName : testing_support::NamedCase {
    // Built with the s suffix, so the embedded NUL and what follows it stay part of the
    // std::string.
    std::string Text;
};

class NamesHoldingANul : public testing::TestWithParam<NulName> {};

// The plain COM5 is resolved first, so a nullopt for the NUL-bearing name comes from the NUL and
// not from a missing link. All three lookups must refuse it.
TEST_P(NamesHoldingANul, StandForNothing)
{
    ScopedDeviceDirectory dir;
    dir.Link("COM5", "/dev/null");
    ASSERT_EQ(serial::ResolveDeviceName("COM5"), fs::path("/dev/null"));
    EXPECT_EQ(serial::ResolveDeviceName(GetParam().Text), std::nullopt);
    EXPECT_EQ(serial::FindDeviceLink(dir.Path(), GetParam().Text), std::nullopt);
    EXPECT_TRUE(serial::EntriesNamed(dir.Path(), GetParam().Text).empty());
}

// Covers a NUL followed by text, a trailing NUL, a NUL inside an absolute path and a name that is
// only a NUL. The path case shows that paths are refused as well as COM names.
INSTANTIATE_TEST_SUITE_P(Names, NamesHoldingANul,
                         testing::Values(NulName{{"SomethingAfter"}, "COM5\0zzz"s}, NulName{{"AtTheEnd"}, "COM5\0"s},
                                         NulName{{"InAPath"}, "/dev/null\0/x"s}, NulName{{"Alone"}, "\0"s}),
                         testing_support::CaseName());

// Two links whose names differ in letter case, made in either order: a directory
// lists them in an order of its own (tmpfs lists the newest first).
struct CaseLookup : testing_support::NamedCase {
    // Link names in creation order. Each link targets /dev/for-<name>, so the resolved target
    // shows which entry was chosen.
    std::vector<const char*> Made;
};

class NamesInTwoCases : public testing::TestWithParam<CaseLookup> {};

// An exact-case match wins. A name matching no entry exactly resolves to the first entry in name
// order, and COM5 comes first because upper-case letters sort before lower-case ones by byte
// value. EntriesNamed lists the exact match first, then the rest in name order, and this holds for
// both creation orders.
TEST_P(NamesInTwoCases, FindTheExactNameFirstThenTheFirstInNameOrder)
{
    ScopedDeviceDirectory dir;
    for (const char* name : GetParam().Made)
        dir.Link(name, std::string("/dev/for-") + name);
    EXPECT_EQ(serial::ResolveDeviceName("COM5"), fs::path("/dev/for-COM5"));
    EXPECT_EQ(serial::ResolveDeviceName("com5"), fs::path("/dev/for-com5"));
    EXPECT_EQ(serial::ResolveDeviceName("Com5"), fs::path("/dev/for-COM5"));
    EXPECT_EQ(serial::ResolveDeviceName("cOM5"), fs::path("/dev/for-COM5"));
    EXPECT_EQ(serial::EntriesNamed(dir.Path(), "cOM5"), (std::vector{dir.Path() / "COM5", dir.Path() / "com5"}));
    EXPECT_EQ(serial::EntriesNamed(dir.Path(), "com5"), (std::vector{dir.Path() / "com5", dir.Path() / "COM5"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, NamesInTwoCases,
                         testing::Values(CaseLookup{{"UpperFirst"}, {"COM5", "com5"}},
                                         CaseLookup{{"LowerFirst"}, {"com5", "COM5"}}),
                         testing_support::CaseName());

// A regular file, a directory and a link share the name under different cases. EntriesNamed lists
// all three in byte order (COM6, Com6, com6), yet ResolveDeviceName passes over the exact-case
// file and the directory and follows the only link.
TEST(DeviceNamespace, EntriesOfAnyKindAreFoundButOnlyALinkIsFollowed)
{
    ScopedDeviceDirectory dir;
    std::ofstream(dir.Path() / "COM6") << "a note";
    fs::create_directory(dir.Path() / "Com6");
    dir.Link("com6", "/dev/null");
    EXPECT_EQ(serial::EntriesNamed(dir.Path(), "COM6"),
              (std::vector{dir.Path() / "COM6", dir.Path() / "Com6", dir.Path() / "com6"}));
    EXPECT_EQ(serial::ResolveDeviceName("COM6"), fs::path("/dev/null"));
}

// An absolute path resolves to itself without any link, even when nothing exists at it, and the
// empty name resolves to nothing.
TEST(DeviceNamespace, APathIsUsedAsItIs)
{
    ScopedDeviceDirectory dir;
    EXPECT_EQ(serial::ResolveDeviceName("/dev/ttyUSB9"), fs::path("/dev/ttyUSB9"));
    EXPECT_EQ(serial::ResolveDeviceName(""), std::nullopt);
}

// The relative target is joined to the directory's path, not to the working directory, and is
// returned without normalizing.
TEST(DeviceNamespace, RelativeLinksCountFromTheDirectory)
{
    ScopedDeviceDirectory dir;
    fs::create_symlink("../elsewhere/device", dir.Path() / "COM3");
    EXPECT_EQ(serial::ResolveDeviceName("COM3"), dir.Path() / "../elsewhere/device");
}

// As the system follows the link: from the directory's real path, whatever path leads
// to it, and whatever the working directory is when the path is opened.
TEST(DeviceNamespace, RelativeLinksCountFromTheDirectorysRealPath)
{
    ScopedDeviceDirectory scoped;
    const fs::path real = scoped.Path() / "real" / "devices";
    fs::create_directories(real);
    fs::create_symlink("../gps", real / "COM3");
    // alias is a second route to real/devices. Read lexically from alias, ../gps would land on
    // scoped/gps instead of real/gps.
    fs::create_directory_symlink(real, scoped.Path() / "alias");
    const fs::path gps = scoped.Path() / "real" / "gps";
    const fs::path before = fs::current_path();
    // Working from the scoped directory lets the relative directory names set below be read from
    // there. Each result must be absolute, so it means the same after the working directory
    // changes back.
    fs::current_path(scoped.Path());
    for (const char* directory : {"alias", "real/devices"}) {
        SCOPED_TRACE(directory);
        setenv("TALMORIN_DEVICE_DIR", directory, 1);
        const fs::path resolved = serial::ResolveDeviceName("COM3").value_or(fs::path());
        EXPECT_TRUE(resolved.is_absolute()) << resolved;
        EXPECT_EQ(resolved.lexically_normal(), gps);
    }
    // Restores the working directory. The checks above are non-fatal, so this line runs even when
    // they fail.
    fs::current_path(before);
}

// Targets with a tcp or UDP scheme are returned exactly as written, scheme case included, and a
// network name given directly stands for itself.
TEST(DeviceNamespace, ANetworkNameStandsAsWrittenAsALinkOrAsTheNameItself)
{
    ScopedDeviceDirectory dir;
    dir.Link("COM20", "tcp://192.168.1.10:10110");
    dir.Link("COM21", "UDP://:10110");
    EXPECT_EQ(serial::ResolveDeviceName("COM20"), fs::path("tcp://192.168.1.10:10110"));
    EXPECT_EQ(serial::ResolveDeviceName("com21"), fs::path("UDP://:10110"));
    EXPECT_EQ(serial::ResolveDeviceName("tcp://[::1]:10110"), fs::path("tcp://[::1]:10110"));
}

// LinkDevice replaces an existing link. UnlinkDevice removes a link only when its target matches
// the one given, so unlinking the older /dev/pts/1 leaves the newer /dev/pts/2 link in place.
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

// What stands in the way of a link is left as it is, and so is the links directory.
struct InTheWay : testing_support::NamedCase {
    // Creates the entry that is not a link at the place the link would take.
    std::function<void(const fs::path&)> Make;
    // Reports whether that entry survived the failed link. symlink_status stops a symlink put in
    // its place from passing as the directory.
    std::function<bool(const fs::path&)> Intact;
};

class LinkingOverSomethingElse : public testing::TestWithParam<InTheWay> {};

// LinkDevice must throw filesystem_error, keep the entry, and leave COM7 as the directory's only
// entry, so no temporary name it may use is left behind.
TEST_P(LinkingOverSomethingElse, FailsAndLeavesItAndNoTemporaryLink)
{
    ScopedDeviceDirectory dir;
    const fs::path place = dir.Path() / "COM7";
    GetParam().Make(place);
    EXPECT_THROW(serial::LinkDevice("COM7", "/dev/pts/1"), fs::filesystem_error);
    EXPECT_TRUE(GetParam().Intact(place));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"COM7"});
}

// A directory and a regular file each stand where the link would go.
INSTANTIATE_TEST_SUITE_P(
    Entries, LinkingOverSomethingElse,
    testing::Values(InTheWay{{"Directory"},
                             [](const fs::path& p) { fs::create_directory(p); },
                             [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)); }},
                    InTheWay{{"RegularFile"},
                             [](const fs::path& p) { std::ofstream(p) << "my notes"; },
                             [](const fs::path& p) { return testing_support::ReadFile(p) == "my notes"; }}),
    testing_support::CaseName());

// Only links are listed, so README is left out. COM names sort by number (0, 2, 10, not the text
// order 0, 10, 2), and the non-COM name GPS comes after them.
TEST(DeviceNamespace, ListsLinksByComNumber)
{
    ScopedDeviceDirectory dir;
    serial::LinkDevice("COM10", "/dev/b");
    serial::LinkDevice("COM2", "/dev/a");
    serial::LinkDevice("GPS", "/dev/c");
    serial::LinkDevice("COM0", "/dev/d");
    std::ofstream(dir.Path() / "README") << "not a link";
    const auto links = serial::ListDeviceLinks();
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].Name, "COM0");
    EXPECT_EQ(links[1].Name, "COM2");
    EXPECT_EQ(links[2].Name, "COM10");
    EXPECT_EQ(links[3].Name, "GPS");
    EXPECT_EQ(links[2].Target, fs::path("/dev/b"));
}

// ScopedDeviceDirectory makes its own directory the one DeviceDirectory reports.
TEST(DeviceNamespace, DirectoryFollowsTheEnvironment)
{
    ScopedDeviceDirectory dir;
    EXPECT_EQ(serial::DeviceDirectory(), dir.Path());
}

} // namespace

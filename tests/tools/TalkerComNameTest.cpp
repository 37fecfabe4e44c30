// The COM name the talker takes: only where nothing of the user's is lost, looked up as
// the terminal program looks it up, and left as it was found.
#include "ComNameUse.h"
#include "platform/serial/DeviceNamespace.h"

#include "NamedCase.h"
#include "PseudoTerminal.h"
#include "TalkerProcess.h"
#include "TerminalSide.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using testing_support::ExitedCleanly;
using testing_support::ScopedDeviceDirectory;
using testing_support::TalkerProcess;

namespace {

// Each entry of a links directory with what it holds: a link's text, a file's content,
// a directory's entries.
using Snapshot = std::map<std::string, std::string>;

// is_symlink is tested first, so links are described by their text, not followed. Subdirectories
// are taken in through recursion, so two snapshots match only when names, kinds, link texts, file
// contents and nested entries all match.
Snapshot TakeSnapshot(const fs::path& Directory)
{
    Snapshot entries;
    for (const auto& entry : fs::directory_iterator(Directory)) {
        // operator[] creates the entry, so a name is recorded even when it is none of the listed
        // kinds.
        std::string& what = entries[entry.path().filename().string()];
        if (entry.is_symlink()) {
            what = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            what = "file holding " + testing_support::ReadFile(entry.path());
        } else if (entry.is_directory()) {
            what = "directory of";
            for (const auto& [name, content] : TakeSnapshot(entry.path()))
                what += " " + name + " (" + content + ")";
        } else {
            what = "something else";
        }
    }
    return entries;
}

// Something standing in the place of COM7 before the talker starts.
struct Occupant : testing_support::NamedCase {
    const char* Entry;   // its name in the links directory
    // Makes it in Directory; what it returns lives as long as the test.
    std::function<std::shared_ptr<void>(const fs::path& Directory)> Make;
    bool Stale;                  // taken without --replace, removed when the talker stops
    bool TakenWithReplace;       // and put back when the talker stops
    const char* Complaint;       // in the refusal
};

// Occupants with nothing to keep alive return an empty pointer.
std::shared_ptr<void> Nothing()
{
    return nullptr;
}

// A relative Target is resolved inside the links directory, where nothing is created, so StaleLink
// points at a path that does not exist. An absolute Target is used as given.
std::function<std::shared_ptr<void>(const fs::path&)> LinkTo(const char* Entry, const fs::path& Target)
{
    return [=](const fs::path& Directory) {
        fs::create_symlink(Target.is_absolute() ? Target : Directory / Target, Directory / Entry);
        return Nothing();
    };
}

// Each occupant states how the talker must treat COM7. Stale ones are taken even without
// --replace, TakenWithReplace ones are taken only with it, and any other case is refused with
// Complaint.
const Occupant occupants[] = {
    {{"RegularFile"}, "COM7",
     [](const fs::path& d) { std::ofstream(d / "COM7") << "my notes\n"; return Nothing(); },
     false, false, "is taken by a regular file"},
    {{"Directory"}, "COM7",
     [](const fs::path& d) { fs::create_directory(d / "COM7"); std::ofstream(d / "COM7/plan") << "keep"; return Nothing(); },
     false, false, "is taken by a directory"},
    {{"LinkToACharacterDevice"}, "COM7", LinkTo("COM7", "/dev/null"), false, true, "stands for /dev/null"},
    {{"LiveTalkersLink"}, "COM7",
     [](const fs::path&) {
         // A running talker occupies the name. The returned pointer keeps it alive for as long as
         // the test holds keeper.
         auto first = std::make_shared<TalkerProcess>(std::vector<std::string>{"--seed", "2"});
         EXPECT_TRUE(first->WaitForDevice()) << first->Errors();
         return std::shared_ptr<void>(first);
     },
     false, true, "a pseudo-terminal (another talker's?)"},
    {{"StaleLink"}, "COM7", LinkTo("COM7", "unplugged/ttyUSB0"), true, true, ""},
    // A killed talker's pseudo-terminal number, handed out again: the node is younger
    // than the link.
    {{"LinkOlderThanItsPseudoTerminal"}, "COM7",
     [](const fs::path& d) {
         auto pty = std::make_shared<testing_support::PseudoTerminal>();
         fs::create_symlink(pty->SlavePath(), d / "COM7");
         // AT_SYMLINK_NOFOLLOW sets the link's own times an hour back, leaving the pseudo-terminal
         // node's times untouched.
         const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
         EXPECT_EQ(utimensat(AT_FDCWD, (d / "COM7").c_str(), anHourAgo, AT_SYMLINK_NOFOLLOW), 0);
         return std::shared_ptr<void>(pty);
     },
     true, true, ""},
    // Whether a network source is there cannot be told: the user's link is kept.
    {{"LinkToANetworkSource"}, "COM7",
     [](const fs::path& d) { fs::create_symlink("tcp://192.0.2.1:10110", d / "COM7"); return Nothing(); },
     false, true, "stands for tcp://192.0.2.1:10110"},
    // The terminal program finds names whatever their letter case; so must the talker.
    {{"LinkInAnotherCase"}, "com7", LinkTo("com7", "/dev/null"), false, true, "stands for /dev/null"},
    {{"StaleLinkInAnotherCase"}, "com7", LinkTo("com7", "unplugged/ttyUSB0"), true, true, ""},
};

using ComNameCase = std::tuple<Occupant, bool>;   // with --replace

// Produces names such as StaleLinkWithReplace, so both variants of an occupant get distinct test
// names.
std::string CaseName(const testing::TestParamInfo<ComNameCase>& Info)
{
    return std::string(std::get<0>(Info.param).Name) + (std::get<1>(Info.param) ? "WithReplace" : "");
}

// Given is taken by value, so --replace is appended to a copy, last.
std::vector<std::string> Arguments(bool Replace, std::vector<std::string> Given)
{
    if (Replace)
        Given.push_back("--replace");
    return Given;
}

class TalkerComName : public testing::TestWithParam<ComNameCase> {};

TEST_P(TalkerComName, IsTakenFromAStaleLinkOrWithReplaceFromALinkAndEverythingElseIsLeftAsItWas)
{
    // Make runs before the snapshot, so the snapshot includes the occupant. keeper holds whatever
    // Make returned for the whole test.
    const auto& [occupant, replace] = GetParam();
    ScopedDeviceDirectory dir;
    const auto keeper = occupant.Make(dir.Path());
    const Snapshot before = TakeSnapshot(dir.Path());

    TalkerProcess talker(Arguments(replace, {"--seed", "1", "--com", "7"}));
    // When the name may not be taken, the talker must exit with status 1. Its errors must name
    // COM7, the complaint, the entry's path and the --com N hint, and the directory must stay
    // unchanged.
    if (!(occupant.Stale || (replace && occupant.TakenWithReplace))) {
        const auto status = talker.WaitForExit();
        ASSERT_TRUE(status && WIFEXITED(*status)) << talker.Errors();
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        for (const std::string& part : {std::string("nmea-talker: COM7 "), std::string(occupant.Complaint),
                                        (dir.Path() / occupant.Entry).string(), std::string("--com N")})
            EXPECT_NE(talker.Errors().find(part), std::string::npos) << part << " in " << talker.Errors();
        EXPECT_EQ(TakeSnapshot(dir.Path()), before);
        return;
    }

    // The talker's link takes the occupant's exact entry name, so the entry count stays the same.
    const auto device = talker.WaitForDevice();
    ASSERT_TRUE(device) << talker.Errors();
    // In the occupant's place, letter case and all: the terminal program opens the talker.
    EXPECT_EQ(fs::read_symlink(dir.Path() / occupant.Entry), *device);
    EXPECT_EQ(TakeSnapshot(dir.Path()).size(), before.size()) << "a second entry beside the first";
    // Even when the entry is spelled com7, ResolveDeviceName must find the talker's device under
    // COM7.
    EXPECT_EQ(serial::ResolveDeviceName("COM7"), fs::path(*device));
    talker.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(talker.WaitForExit())) << talker.Errors();

    // After SIGTERM a stale occupant is gone, while one taken with --replace is back exactly as it
    // was.
    Snapshot after = before;
    if (occupant.Stale)
        after.erase(occupant.Entry);
    EXPECT_EQ(TakeSnapshot(dir.Path()), after);
}

// The question scripts/run asks before it starts a talker.
TEST_P(TalkerComName, IsCheckedWithoutTouchingAnything)
{
    // --check only reports: exit 0 when the name could be taken and 1 when not, mentioning the
    // entry's path and leaving the directory unchanged.
    const auto& [occupant, replace] = GetParam();
    ScopedDeviceDirectory dir;
    const auto keeper = occupant.Make(dir.Path());
    const Snapshot before = TakeSnapshot(dir.Path());

    TalkerProcess check(Arguments(replace, {"--check", "--com", "7"}));
    const auto status = check.WaitForExit();
    ASSERT_TRUE(status && WIFEXITED(*status)) << check.Errors();
    const bool taken = occupant.Stale || (replace && occupant.TakenWithReplace);
    EXPECT_EQ(WEXITSTATUS(*status), taken ? 0 : 1) << check.Output() << check.Errors();
    EXPECT_NE((check.Output() + check.Errors()).find((dir.Path() / occupant.Entry).string()), std::string::npos)
        << check.Output() << check.Errors();
    EXPECT_EQ(TakeSnapshot(dir.Path()), before);
}

// Every occupant runs with and without --replace, eighteen cases for each of the two tests.
INSTANTIATE_TEST_SUITE_P(Occupants, TalkerComName, testing::Combine(testing::ValuesIn(occupants), testing::Bool()),
                         CaseName);

TEST(TalkerComName, ThatStandsForNothingIsCheckedFreeAndTakenAsGiven)
{
    ScopedDeviceDirectory dir;
    // Lower-case com7 is given, yet the report and the link both use COM7.
    TalkerProcess check({"--check", "--com", "com7"});
    EXPECT_TRUE(ExitedCleanly(check.WaitForExit())) << check.Errors();
    EXPECT_EQ(check.Output(), "COM7 stands for nothing: the talker may link it\n");

    TalkerProcess talker({"--seed", "1", "--com", "com7"});
    const auto device = talker.WaitForDevice();
    ASSERT_TRUE(device) << talker.Errors();
    EXPECT_EQ(TakeSnapshot(dir.Path()), (Snapshot{{"COM7", "link to " + *device}}));
}

TEST(TalkerComName, IsNotFreeWhereTheLinksDirectoryCannotBe)
{
    ScopedDeviceDirectory dir;
    // A regular file now stands at the links directory's path, so no directory can be there.
    fs::remove(dir.Path());
    std::ofstream(dir.Path()) << "not a directory\n";
    TalkerProcess check({"--check"});
    const auto status = check.WaitForExit();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1) << check.Output() << check.Errors();
    EXPECT_NE(check.Errors().find("is no directory"), std::string::npos) << check.Errors();
    fs::remove(dir.Path());
    fs::create_directory(dir.Path());
}

// What a name stands for goes into the talker's messages: a link's target or an
// entry's name must not split or reorder them.
TEST(TalkerComName, IsDescribedWithControlAndFormatCharactersEscaped)
{
    using talker::ComNameEntry;
    const fs::path hostile = "/dev/pts/3\n\x1b[2K\u202E";
    EXPECT_EQ(talker::Describe({ComNameEntry::Kind::LiveLink, "/links/COM7", hostile}),
              "/dev/pts/3\\x0A\\x1B[2K\\u202E, a pseudo-terminal (another talker's?) (the link /links/COM7)");
    EXPECT_EQ(talker::Describe({ComNameEntry::Kind::NotALink, "/links/COM7\u2066", {}}),
              "something that is no link, /links/COM7\\u2066");
}

// The terminal program takes no name from a directory others may change; the talker
// links none there.
TEST(TalkerComName, IsNeitherCheckedNorTakenInALinksDirectoryOthersMayWrite)
{
    ScopedDeviceDirectory dir;
    // Mode 0777 lets every user write the directory. Both --check and a plain start must then
    // refuse with this exact message and create nothing.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    const std::string refusal = "nmea-talker: the links directory " + dir.Path().string() +
                                " (mode 0777) may be written by every user, so no name is taken from it; make it "
                                "yours alone with \"chmod 700 " + dir.Path().string() + "\"\n";
    for (const auto& arguments : {std::vector<std::string>{"--check"}, std::vector<std::string>{"--seed", "1"}}) {
        SCOPED_TRACE(arguments[0]);
        TalkerProcess talker(arguments);
        const auto status = talker.WaitForExit();
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(talker.Errors(), refusal);
    }
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(TalkerComName, MakesTheLinksDirectoryItsUsersAloneWhateverTheUmask)
{
    ScopedDeviceDirectory dir;
    const fs::path devices = dir.Path() / "made" / "devices";
    // Points the talker at a links directory two levels below a path that does not exist yet.
    setenv("TALMORIN_DEVICE_DIR", devices.c_str(), 1);
    // The talker inherits the umask in force when it starts; 002 would leave new directories
    // group-writable, and the test's own umask is restored at once.
    const mode_t previous = umask(002);
    TalkerProcess talker({"--seed", "1"});
    umask(previous);
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    for (const fs::path& made : {devices.parent_path(), devices}) {
        struct stat info {};
        // Masking with 07777 keeps the setuid, setgid and sticky bits, so exactly 0700 is
        // required.
        ASSERT_EQ(stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
}

TEST(TalkerNoLink, TalksOnTheDeviceAndLeavesTheLinksDirectoryAlone)
{
    ScopedDeviceDirectory dir;
    std::ofstream(dir.Path() / "COM7") << "my notes\n";
    const Snapshot before = TakeSnapshot(dir.Path());
    testing_support::PseudoTerminal pty;
    // --device with --no-link makes the talker use a pseudo-terminal the test owns and create no
    // link.
    TalkerProcess talker({"--seed", "3", "--device", pty.SlavePath(), "--no-link"});
    ASSERT_TRUE(talker.WaitForErrors("talking on " + pty.SlavePath())) << talker.Errors();
    // Reads the master side until a whole epoch arrives, showing the talker writes to the given
    // device.
    EXPECT_TRUE(testing_support::HoldsWholeEpoch(testing_support::ReadUntil(pty.MasterFd(), testing_support::HoldsWholeEpoch)));
    talker.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(talker.WaitForExit())) << talker.Errors();
    // The user's file at COM7 must be exactly as it was.
    EXPECT_EQ(TakeSnapshot(dir.Path()), before);
}

} // namespace

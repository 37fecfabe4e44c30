#include "session/SessionFile.h"

#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace session;

namespace {

std::string Contents(const std::filesystem::path& File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const Record Gga{Time{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16}}, Kind::Received, "$GPGGA*5C\r\n"};

TEST(SessionFile, WritesTheHeadingAtOnceAndRecordsAtEachFlush)
{
    testing_support::TemporaryDirectory folder;
    const auto path = folder.Path() / "session.log";
    {
        std::ofstream(path) << "an older session that is replaced\n";
        SessionFile file(path, "# heading");
        EXPECT_EQ(Contents(path), "# heading\n");
        file.Write(Gga);
        EXPECT_EQ(Contents(path), "# heading\n");
        file.Flush();
        EXPECT_EQ(Contents(path), "# heading\n2026-12-16T00:00:00.000Z < $GPGGA*5C\\x0D\\x0A\n");
        file.Write(Gga);
    }
    EXPECT_EQ(Contents(path), "# heading\n"
                              "2026-12-16T00:00:00.000Z < $GPGGA*5C\\x0D\\x0A\n"
                              "2026-12-16T00:00:00.000Z < $GPGGA*5C\\x0D\\x0A\n");
}

TEST(SessionFile, SaysWhyItCannotRecord)
{
    testing_support::TemporaryDirectory folder;
    const auto fifo = folder.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::filesystem::path File;
        const char* Reason;
    } cases[] = {
        {folder.Path() / "missing" / "session.log", "No such file or directory"},
        {folder.Path(), "Is a directory"},
        {fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            SessionFile file(c.File, "# heading");
            ADD_FAILURE() << c.File;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.File.string()), std::string::npos) << error.what();
        }
    }
}

// Records into Path with a file size limit standing in for a full disk; the exit
// status says whether Flush reported it: 3 for "File too large".
[[noreturn]] void RecordPastTheSizeLimit(const std::filesystem::path& Path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    SessionFile file(Path, "# heading");
    for (int i = 0; i < 10; ++i)
        file.Write(Gga);
    try {
        file.Flush();
    } catch (const std::runtime_error& error) {
        std::exit(std::string(error.what()).find("File too large") != std::string::npos ? 3 : 4);
    }
    std::exit(5);
}

TEST(SessionFile, AFileThatTakesNoMoreIsReported)
{
    testing_support::TemporaryDirectory folder;
    EXPECT_EXIT(RecordPastTheSizeLimit(folder.Path() / "session.log"), testing::ExitedWithCode(3), "");
}

// Records into Path with room left for the heading, one record and part of the next,
// then room again (the disk freed) for one more record.
[[noreturn]] void RecordWhileTheDiskFillsAndFrees(const std::filesystem::path& Path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit roomy{};
    ::getrlimit(RLIMIT_FSIZE, &roomy);
    SessionFile file(Path, "# heading");
    const std::size_t line = FormatRecord(Gga).size() + 1;
    const rlimit tight{static_cast<rlim_t>(10 + line + line / 2), roomy.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &tight);
    for (int i = 0; i < 3; ++i)
        file.Write(Gga);
    try {
        file.Flush();
        std::exit(4);
    } catch (const std::runtime_error&) {
    }
    ::setrlimit(RLIMIT_FSIZE, &roomy);
    file.Write(Record{Gga.At, Kind::Event, "after"});
    file.Flush();
    std::exit(3);
}

// A record cut short by a full disk would run into the next one written once there is
// room again, and read back as one record of the wrong bytes.
TEST(SessionFile, AFullDiskLeavesOnlyWholeLines)
{
    testing_support::TemporaryDirectory folder;
    const auto path = folder.Path() / "session.log";
    EXPECT_EXIT(RecordWhileTheDiskFillsAndFrees(path), testing::ExitedWithCode(3), "");
    EXPECT_EQ(Contents(path), "# heading\n"
                              "2026-12-16T00:00:00.000Z < $GPGGA*5C\\x0D\\x0A\n"
                              "2026-12-16T00:00:00.000Z # after\n");
}

} // namespace

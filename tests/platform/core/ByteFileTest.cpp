/*
 * These tests cover ByteFile, which opens a file for writing and answers each call with an errno
 * value, 0 meaning success. The mode decides whether Open truncates or appends, and append mode
 * never creates a file. Write reports failures such as EBADF, ENOSPC and EAGAIN, and through an
 * optional out-parameter it tells how many bytes a partial write took. Every test uses its own
 * temporary directory or a system device, and checks the result with a separate reader or the
 * filesystem.
 */
#include "platform/core/ByteFile.h"

#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// What opening a path in a mode gives: the error, and the file's content afterwards
// (nullopt: no such file).
struct OpenCase {
    const char* Name;
    // The Before values "<dir>" and "<fifo>" are markers; the setup acts on them instead of
    // writing the text.
    std::optional<std::string> Before; // nullopt: no file; "<dir>": a directory; "<fifo>": a FIFO
    bool Append;
    int Error;
    std::optional<std::string> After; // after writing "new" when the open succeeded
};

std::ostream& operator<<(std::ostream& out, const OpenCase& c)
{
    return out << c.Name;
}

// Each case gets a fresh temporary directory, so no case sees files another one left behind.
class ByteFileOpen : public testing::TestWithParam<OpenCase> {
protected:
    TemporaryDirectory Directory;
};

TEST_P(ByteFileOpen, GivesTheSystemsAnswerAndWritesWhereTheModeSays)
{
    const OpenCase& c = GetParam();
    const fs::path path = Directory.Path() / "capture.log";
    if (c.Before == "<dir>")
        fs::create_directory(path);
    else if (c.Before == "<fifo>")
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else if (c.Before)
        std::ofstream(path, std::ios::binary) << *c.Before;

    ByteFile file;
    // Open returns the error number itself, and IsOpen must agree with it.
    ASSERT_EQ(file.Open(path, c.Append), c.Error);
    EXPECT_EQ(file.IsOpen(), c.Error == 0);
    if (c.Error == 0) {
        EXPECT_EQ(file.Write("new", 3), 0);
        file.Close();
    }
    // With no expected content and no file beforehand, the path must still not exist: a failed
    // open creates nothing.
    if (c.After) {
        EXPECT_EQ(ReadFile(path), *c.After);
    } else if (!c.Before) {
        EXPECT_FALSE(fs::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ByteFileOpen,
    testing::Values(OpenCase{"CreatesAMissingFile", std::nullopt, false, 0, "new"},
                    OpenCase{"TruncatesAnExistingFile", "old", false, 0, "new"},
                    OpenCase{"AppendsAfterTheContent", "old", true, 0, "oldnew"},
                    OpenCase{"AppendsToAnEmptyFileAtOffsetZero", "", true, 0, "new"},
                    OpenCase{"DoesNotCreateInAppendMode", std::nullopt, true, ENOENT, std::nullopt},
                    OpenCase{"RefusesADirectory", "<dir>", false, EISDIR, std::nullopt},
                    OpenCase{"RefusesADirectoryInAppendMode", "<dir>", true, EISDIR, std::nullopt},
                    OpenCase{"FailsOnAFifoWithoutReaderInsteadOfWaiting", "<fifo>", false, ENXIO, std::nullopt}),
    [](const auto& info) { return info.param.Name; });

TEST(ByteFile, AnEmptyNameIsNoFile)
{
    ByteFile file;
    // An empty path fails with ENOENT instead of opening anything.
    EXPECT_EQ(file.Open("", false), ENOENT);
    EXPECT_FALSE(file.IsOpen());
}

TEST(ByteFile, WrittenBytesAreInTheFileAtOnceForOtherReaders)
{
    TemporaryDirectory directory;
    const fs::path path = directory.Path() / "live.log";
    ByteFile file;
    ASSERT_EQ(file.Open(path, false), 0);
    const std::string block("\0\r\n\xff", 4);
    ASSERT_EQ(file.Write(block.data(), block.size()), 0);
    // The copy is read back while the file is still open, so nothing may wait in a buffer.
    EXPECT_EQ(ReadFile(path), block) << "while the file is still open";
    EXPECT_EQ(file.Size(), 4);
}

TEST(ByteFile, IsOpenCloseOnExecAndClosedWhenItGoes)
{
    TemporaryDirectory directory;
    const fs::path path = directory.Path() / "fd.log";
    {
        ByteFile file;
        ASSERT_EQ(file.Open(path, false), 0);
        // After the open, exactly one descriptor refers to the path, and it is marked
        // close-on-exec. Leaving the scope must close it.
        const auto open = DescriptorsOpenOn(path);
        ASSERT_EQ(open.size(), 1u);
        EXPECT_TRUE(open[0].CloseOnExec);
    }
    EXPECT_TRUE(DescriptorsOpenOn(path).empty());
}

TEST(ByteFile, ReportsAFullDiskAndAClosedFile)
{
    ByteFile file;
    // Before Open, Write fails with EBADF and Size returns -1.
    EXPECT_EQ(file.Write("x", 1), EBADF);
    EXPECT_EQ(file.Size(), -1);
    // /dev/full always fails writes with ENOSPC.
    ASSERT_EQ(file.Open("/dev/full", false), 0);
    EXPECT_EQ(file.Write("x", 1), ENOSPC);
}

TEST(ByteFile, TellsHowMuchAFullPipeTook)
{
    TemporaryDirectory directory;
    const fs::path path = directory.Path() / "pipe";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // A non-blocking reader is opened first, so that the write-only Open of the FIFO succeeds
    // instead of failing with ENXIO.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ByteFile file;
    ASSERT_EQ(file.Open(path, false), 0);
    // The 1 MiB block is larger than the pipe can hold, so the write is partial and reports
    // EAGAIN. Filling it with i * 7 / 5 varies the bytes, so a wrong start or order would show.
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 / 5);
    // written starts above the block size, so a value Write never set fails the check below.
    std::size_t written = block.size() + 1;
    EXPECT_EQ(file.Write(block.data(), block.size(), &written), EAGAIN);
    ASSERT_GT(written, 0u);
    ASSERT_LT(written, block.size());
    std::string taken(block.size(), '\0');
    // One read drains the pipe, and it must get exactly the bytes that Write said it wrote.
    const ssize_t n = read(reader, taken.data(), taken.size());
    close(reader);
    EXPECT_EQ(n, static_cast<ssize_t>(written));
    taken.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    EXPECT_TRUE(taken == block.substr(0, written)) << "the start of the block, once";
}

} // namespace

/*
 * Tests the talker's replay of recorded logs. ReplaySentences turns a log's text into CRLF-ended
 * device sentences, dropping '#' notes and blank lines. ReplayLog loads a file through it and
 * hands out one sentence per Next call, either looping or, when told to send once, becoming
 * Exhausted after the last one. ReadWholeFile caps how much of a file, pipe or endless source is
 * read, and KeepSentences gives up when a blocked stop signal is pending. A real talker process is
 * run to bound its peak memory on a log of one-byte lines.
 */
#include "Replay.h"
#include "StopSignals.h"
#include "WholeFile.h"

#include "platform/serial/OwnedFd.h"

#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct LogCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Sentences;
};

// Lets gtest print a failing case by its Name instead of dumping the whole struct.
std::ostream& operator<<(std::ostream& out, const LogCase& c)
{
    return out << c.Name;
}

class TalkerReplayTexts : public testing::TestWithParam<LogCase> {};

TEST_P(TalkerReplayTexts, GiveTheDeviceOutputWithCrLf)
{
    EXPECT_EQ(talker::ReplaySentences(GetParam().Text), GetParam().Sentences);
}

// The lambda names each instantiation after its case's Name, which must therefore hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Endings, TalkerReplayTexts,
    testing::Values(LogCase{"CrLf", "$A*00\r\n$B*00\r\n", {"$A*00\r\n", "$B*00\r\n"}},
                    LogCase{"LfAlone", "$A*00\n$B*00\n", {"$A*00\r\n", "$B*00\r\n"}},
                    LogCase{"NotesAndBlankLines", "# Name: x\r\n#\r\n\r\n$A*00\r\n  \n# later note\n!B*00\n",
                            {"$A*00\r\n", "!B*00\r\n"}},
                    LogCase{"NoEndOnTheLastLine", "$A*00\n$B*00", {"$A*00\r\n", "$B*00\r\n"}},
                    LogCase{"DoubledCr", "$A*00\r\r\n", {"$A*00\r\n"}},
                    LogCase{"NothingButNotes", "# a\n# b\n", {}}),
    [](const auto& info) { return info.param.Name; });

class TalkerReplayFiles : public testing::Test {
protected:
    // Binary mode keeps the text's CR and LF bytes exactly as given. The stream is a temporary, so
    // it is flushed and closed before the path is returned.
    fs::path Write(const std::string& Name, const std::string& Text)
    {
        const fs::path file = FDirectory.Path() / Name;
        std::ofstream(file, std::ios::binary) << Text;
        return file;
    }

    // Why the log cannot be loaded, or empty when it can.
    static std::string LoadError(const fs::path& File)
    {
        // Loading happens in the constructor, so a throw from it is the refusal.
        try {
            talker::ReplayLog log(File);
            return {};
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

private:
    testing_support::TemporaryDirectory FDirectory;
};

TEST_F(TalkerReplayFiles, ALogLoopsBackToItsFirstSentence)
{
    // Three sentences and seven calls: the note is skipped, the fourth call starts a second pass
    // at $A, and the seventh starts a third.
    talker::ReplayLog log(Write("three.log", "# notes\n$A*00\n$B*00\n$C*00\n"));
    std::string sent;
    for (int i = 0; i < 7; ++i)
        sent += log.Next(nullptr);
    EXPECT_EQ(sent, "$A*00\r\n$B*00\r\n$C*00\r\n$A*00\r\n$B*00\r\n$C*00\r\n$A*00\r\n");
}

TEST_F(TalkerReplayFiles, ALogSentOnceIsExhaustedAfterItsLastSentence)
{
    // The second argument asks for a single pass. Exhausted becomes true only after the last
    // sentence has been handed out, not while it is still next.
    talker::ReplayLog log(Write("two.log", "$A*00\n$B*00\n"), true);
    EXPECT_FALSE(log.Exhausted());
    EXPECT_EQ(log.Next(nullptr), "$A*00\r\n");
    EXPECT_FALSE(log.Exhausted());
    EXPECT_EQ(log.Next(nullptr), "$B*00\r\n");
    EXPECT_TRUE(log.Exhausted());
}

TEST_F(TalkerReplayFiles, ALogWithoutSentencesOrAMissingOneIsRefusedByName)
{
    const fs::path notes = Write("notes.log", "# nothing but notes\n");
    // find lets the message hold more than the expected part; the whole message is printed on
    // failure.
    EXPECT_NE(LoadError(notes).find(notes.string() + " holds no sentences"), std::string::npos) << LoadError(notes);
    const fs::path missing = notes.parent_path() / "missing.log";
    EXPECT_NE(LoadError(missing).find("cannot read " + missing.string()), std::string::npos) << LoadError(missing);
}

// A log too large to keep is refused by name, at once.
TEST_F(TalkerReplayFiles, ALogLongerThan64MiBIsRefusedByName)
{
    const fs::path large = Write("large.log", "");
    // One byte past 64 << 20 = 67108864 bytes is the smallest size that must be refused.
    fs::resize_file(large, (std::uintmax_t{64} << 20) + 1);   // sparse: takes no room
    EXPECT_EQ(LoadError(large), "cannot replay " + large.string() + ": longer than 64 MiB");
}

// The read end of a pipe that holds Bytes and has no writer any more.
serial::OwnedFd PipeHolding(const std::string& Bytes)
{
    // Closing the writer when it leaves scope makes readers see end-of-file after Bytes. The write
    // blocks if Bytes overfills the pipe, since nothing reads yet.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    const serial::OwnedFd writer(ends[1]);
    if (write(writer.Get(), Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()))
        throw std::system_error(errno, std::generic_category(), "write");
    return serial::OwnedFd(ends[0]);
}

// A file is measured before it is read, a pipe as it is read: either is taken whole
// when it holds no more than the most allowed.
TEST_F(TalkerReplayFiles, AFileOrAPipeIsReadWholeUpToTheMostItMayHold)
{
    const std::string text = "0123456789";
    const fs::path file = Write("ten.log", text);
    // With most at 10, all ten bytes fit and come back whole; at 9 they are one too many, so the
    // result is nullopt, for the file and the pipe alike.
    for (const std::size_t most : {text.size(), text.size() - 1}) {
        SCOPED_TRACE(most);
        const auto expected = most >= text.size() ? std::optional(text) : std::nullopt;
        EXPECT_EQ(talker::ReadWholeFile(file, most, nullptr), expected);
        const serial::OwnedFd pipe = PipeHolding(text);
        EXPECT_EQ(talker::ReadWholeFile("/proc/self/fd/" + std::to_string(pipe.Get()), most, nullptr), expected);
    }
}

// Instead of being read until memory runs out.
TEST_F(TalkerReplayFiles, ASourceThatNeverEndsIsRefusedOnceItHasGivenMoreThanTheMost)
{
    // /dev/zero never ends, so only the 1 MiB limit can stop this read.
    EXPECT_EQ(talker::ReadWholeFile("/dev/zero", std::size_t{1} << 20, nullptr), std::nullopt);
}

// A log of the shortest lines there are, each of which would be a string of its own.
TEST_F(TalkerReplayFiles, ALogOfShortLinesTakesLittleMoreMemoryThanItsSize)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's shadow memory grows with every byte the talker touches";
#endif
    // 16 MiB of alternating 'A' and LF makes 8 Mi one-byte lines. The talker's peak must stay
    // under three times that size, 48 MiB.
    const std::size_t size = std::size_t{16} << 20;
    std::string text(size, 'A');
    for (std::size_t at = 1; at < size; at += 2)
        text[at] = '\n';
    const fs::path log = Write("short.log", text);
    text = std::string();
    testing_support::ScopedDeviceDirectory dir;
    testing_support::TalkerProcess talker({"--replay", log.string()});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    const std::size_t peak = talker.PeakMemory();
    EXPECT_LT(peak, 3 * size) << "peak resident memory of a talker replaying " << size << " bytes";
}

// A large log takes a while to go through: a stop signal ends that too.
TEST(TalkerReplaySentences, AreKeptUntilAStopSignalComes)
{
    talker::StopSignals stops;   // blocks the stop signals in this thread
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "$A*00\r\n";
    const std::size_t all = talker::KeepSentences(text, &stops);
    EXPECT_EQ(all, 100000u);
    // SIGTERM is blocked, so it stays pending instead of ending the process. KeepSentences must
    // notice it and throw StopRequested carrying that signal.
    pthread_kill(pthread_self(), SIGTERM);
    try {
        talker::KeepSentences(text, &stops);
        ADD_FAILURE() << "the stop signal was not seen";
    } catch (const talker::StopRequested& stop) {
        EXPECT_EQ(stop.Signal(), SIGTERM);
    }
}

// The real recordings kept with the tests.
class TalkerRecordings : public testing::TestWithParam<const char*> {};

TEST_P(TalkerRecordings, ReplayEveryDeviceLineAndNoNote)
{
    const fs::path file = fs::path(NMEA_TESTDATA_DIR) / GetParam();
    ASSERT_TRUE(fs::exists(file)) << file;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> expected;
    // The expected sentences are built separately from ReplaySentences: a CR before LF is dropped,
    // empty and '#' lines are skipped, and CRLF is put back on each.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            expected.push_back(line + "\r\n");
    }
    talker::ReplayLog log(file);
    ASSERT_EQ(log.Size(), expected.size());
    for (const std::string& sentence : expected)
        ASSERT_EQ(log.Next(nullptr), sentence);
    // After the last sentence the log starts over.
    EXPECT_EQ(log.Next(nullptr), expected.front());
}

INSTANTIATE_TEST_SUITE_P(Files, TalkerRecordings,
                         testing::Values("hemi.log", "haicom-305N.log", "ublox-zed-f9p-nmea.log",
                                         "ais-nmea-type6-fid55.log", "furuno_gl_ga.log", "sounder.log"),
                         [](const auto& info) {
                             // Test names allow only letters, digits and underscores, so '.' and
                             // '-' in a file name become '_'.
                             std::string name = info.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace

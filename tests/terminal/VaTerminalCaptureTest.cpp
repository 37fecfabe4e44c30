// Capture of the received bytes to a file, on a terminal fed block by block as the
// port feeds it.
#include "terminal/VaTerminal.h"
#include "terminal/VaTerminalEmulation.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SystemError.h"

#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <optional>
#include <semaphore>
#include <thread>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// A terminal with the TTY emulation, fed as the port would feed it; files live in a
// temporary directory of their own.
class Capture : public testing::Test {
public:
    // The terminal has no owner and is fed directly, with no port, and every block it reports is
    // appended to Reported so a test can compare it with what was sent.
    Capture()
    {
        Terminal = std::make_unique<TVaTerminal>(nullptr);
        Terminal->SetEmulation(&Emulation);
        Terminal->OnDataReceived = [this](TObject*, PVaData Data, int Count) {
            Reported.append(Data, static_cast<std::size_t>(Count));
        };
    }

    // Every file name a test uses is resolved inside the fixture's temporary directory.
    fs::path Path(const std::string& Name) const { return Directory.Path() / Name; }
    void Write(const std::string& Name, const std::string& Content) const
    {
        std::ofstream(Path(Name), std::ios::binary) << Content;
    }

    // An empty name is passed on unchanged rather than turned into the directory's own path, so
    // the terminal really sees an empty name, as the AnEmptyName fault case needs.
    void File(const std::string& Name) { Terminal->SetCaptureFile(Name.empty() ? Name : Path(Name).string()); }
    void Append(bool Value) { Terminal->SetCaptureAppend(Value); }
    void On() { Terminal->SetCapture(true); }
    void Off() { Terminal->SetCapture(false); }
    void Receive(const std::string& Block) { Terminal->HandleData(Block.data(), static_cast<int>(Block.size())); }
    // Data as the port hands it over, in blocks of Size bytes.
    void ReceiveInBlocks(const std::string& Data, std::size_t Size = 1000)
    {
        // The last block is whatever remains: 2500 bytes in blocks of 1000 arrive as 1000, 1000
        // and 500.
        for (std::size_t at = 0; at < Data.size(); at += Size)
            Receive(Data.substr(at, Size));
    }
    // Runs what the data path left to the event loop: the reports of its faults.
    static void RunPosted() { QCoreApplication::processEvents(); }
    // Serves the event loop until Condition holds; false after a generous while.
    static bool Served(const std::function<bool()>& Condition)
    {
        return WaitUntil([&] {
            QCoreApplication::processEvents();
            return Condition();
        });
    }

    // The text of the bottom row, up to the caret.
    std::string BottomRow() const
    {
        const TVaTerminalLine& line = Terminal->Buffer().GetLine(0);
        std::string text;
        for (int x = 0; x < Terminal->CaretX(); ++x)
            text += line[static_cast<std::size_t>(x)].Ch;
        return text;
    }

    void Design() { Terminal->SetDesigning(true); }

    TemporaryDirectory Directory;
    ExceptionRecorder Reports;
    TVaTTYEmulation Emulation{nullptr};
    std::unique_ptr<TVaTerminal> Terminal;
    std::string Reported;
};

// One of the edge cases: files before, what is done, files after (nullopt: the file
// must not exist).
struct EdgeCase {
    const char* Name;
    std::map<std::string, std::string> Before;
    // Each action drives the fixture through its helpers, so every setter runs in the order
    // written.
    void (*Act)(Capture& c);
    std::map<std::string, std::optional<std::string>> After;
};

std::ostream& operator<<(std::ostream& out, const EdgeCase& c)
{
    return out << c.Name;
}

class CaptureEdge : public Capture, public testing::WithParamInterface<EdgeCase> {};

TEST_P(CaptureEdge, LeavesTheFilesAsTheyShouldBe)
{
    // Before files are written first so that opening a file can be seen to truncate it or to keep
    // its content.
    const EdgeCase& c = GetParam();
    for (const auto& [name, content] : c.Before)
        Write(name, content);
    c.Act(*this);
    for (const auto& [name, content] : c.After) {
        if (content) {
            EXPECT_EQ(ReadFile(Path(name)), *content) << name;
        } else {
            EXPECT_FALSE(fs::exists(Path(name))) << name;
        }
    }
    // None of these cases may post a report, not even the failed open, which raises to the caller
    // instead.
    EXPECT_TRUE(Reports.Messages().empty()) << Reports.Messages().front();
}

INSTANTIATE_TEST_SUITE_P(
    Capture, CaptureEdge,
    testing::Values(
        EdgeCase{"TruncatesAtOnceWithoutAppend", {{"a", "old"}},
                 [](Capture& c) { c.File("a"); c.On(); },
                 {{"a", ""}}},
        EdgeCase{"AppendsAfterTheExistingBytes", {{"a", "old"}},
                 [](Capture& c) { c.Append(true); c.File("a"); c.On(); c.Receive("new"); },
                 {{"a", "oldnew"}}},
        EdgeCase{"AppendsToAnEmptyFileFromOffsetZero", {{"a", ""}},
                 [](Capture& c) {
                     // An empty file opened for append counts 0 captured bytes, not the -1 that
                     // stands for no open file.
                     c.Append(true); c.File("a"); c.On();
                     EXPECT_EQ(c.Terminal->CapturedBytes(), 0);
                     c.Receive("new");
                 },
                 {{"a", "new"}}},
        EdgeCase{"CaptureOnTwiceDoesNotReopen", {{"a", "old"}},
                 [](Capture& c) { c.File("a"); c.On(); c.Receive("one"); c.On(); c.Receive("two"); },
                 {{"a", "onetwo"}}},
        EdgeCase{"TheCurrentNameAgainDoesNothing", {{"a", "old"}},
                 [](Capture& c) { c.File("a"); c.On(); c.Receive("one"); c.File("a"); c.Receive("two"); },
                 {{"a", "onetwo"}}},
        EdgeCase{"ANameWhileOffIsOnlyStored", {{"a", "old"}},
                 [](Capture& c) {
                     // While capture is off, a new name replaces the old one and nothing is
                     // opened, so "a" keeps its bytes and "b" is never created.
                     c.File("a"); c.File("b"); c.Receive("one");
                     EXPECT_EQ(c.Terminal->CaptureFile(), c.Path("b").string());
                     EXPECT_FALSE(c.Terminal->Capture());
                 },
                 {{"a", "old"}, {"b", std::nullopt}}},
        EdgeCase{"SwitchingFilesKeepsTheOldContent", {{"b", "old"}},
                 [](Capture& c) { c.File("a"); c.On(); c.Receive("one"); c.File("b"); c.Receive("two"); },
                 {{"a", "one"}, {"b", "two"}}},
        EdgeCase{"SwitchingFilesOpensTheNewOneInTheCurrentMode", {{"a", "A"}, {"b", "B"}},
                 [](Capture& c) {
                     // The switch to "b" opens it for append as well, so its existing "B" stays in
                     // front of "two".
                     c.Append(true); c.File("a"); c.On(); c.Receive("one"); c.File("b"); c.Receive("two");
                 },
                 {{"a", "Aone"}, {"b", "Btwo"}}},
        EdgeCase{"AFileThatCannotBeOpenedRaisesAndKeepsTheName", {},
                 [](Capture& c) {
                     c.File("a"); c.On(); c.Receive("one");
                     // The file lies under a directory "no" that does not exist, so the open fails
                     // with ENOENT, and the check on "no" shows that no directory is created.
                     const std::string missing = c.Path("no/such/dir.log").string();
                     try {
                         c.Terminal->SetCaptureFile(missing);
                         ADD_FAILURE() << "no EInOutError";
                     } catch (const EInOutError& error) {
                         EXPECT_EQ(error.Message(), "Cannot open capture file \"" + missing + "\": " +
                                                       SysErrorMessage(ENOENT));
                         EXPECT_EQ(error.ErrorCode(), ENOENT);
                     }
                     // After the failed switch the old name and the on state stay, yet "a" ends up
                     // holding only "one": the block "two" goes to no file.
                     EXPECT_EQ(c.Terminal->CaptureFile(), c.Path("a").string());
                     EXPECT_TRUE(c.Terminal->Capture());
                     c.Receive("two"); // the raise was the report: no second one
                 },
                 {{"a", "one"}, {"no", std::nullopt}}},
        EdgeCase{"AtDesignTimeNoFileIsTouched", {{"a", "old"}},
                 [](Capture& c) {
                     // In design mode every setter only stores its value, so "a" is never
                     // truncated and "b" is never created, whatever the order of calls.
                     c.Design(); c.File("a"); c.On(); c.File("b"); c.Append(true); c.File("a"); c.Off();
                     c.On();
                     EXPECT_TRUE(c.Terminal->Capture());
                     EXPECT_EQ(c.Terminal->CaptureFile(), c.Path("a").string());
                 },
                 {{"a", "old"}, {"b", std::nullopt}}},
        EdgeCase{"AStoredFormTurnsCaptureOnBeforeItReadsTheName", {{"a", "old"}},
                 [](Capture& c) { c.On(); c.File("a"); c.Receive("one"); },
                 {{"a", "one"}}},
        EdgeCase{"AppendChangedWhileCapturingWaitsForTheNextOpen", {{"a", "old"}, {"b", "B"}},
                 [](Capture& c) { c.File("a"); c.On(); c.Append(true); c.Receive("one"); c.File("b"); c.Receive("two"); },
                 {{"a", "one"}, {"b", "Btwo"}}},
        EdgeCase{"OffStopsTheWrites", {},
                 [](Capture& c) { c.File("a"); c.On(); c.Receive("one"); c.Off(); c.Receive("two"); },
                 {{"a", "one"}}}),
    [](const auto& info) { return info.param.Name; });

// The file and the OnDataReceived report both carry every byte as received, including NULs, a CR
// split from its LF and all 256 byte values.
TEST_F(Capture, TheFileHoldsTheRawBytesEvenThoseTheScreenSkips)
{
    File("raw");
    On();
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    // The length is given explicitly because the literal holds a NUL, where a plain conversion
    // would stop after "A".
    const std::vector<std::string> blocks = {std::string("A\0B\r", 4), "\nC", "\r\n", all};
    std::string sent;
    for (const std::string& block : blocks) {
        Receive(block);
        sent += block;
    }
    EXPECT_EQ(ReadFile(Path("raw")), sent);
    EXPECT_EQ(Reported, sent);
}

TEST_F(Capture, TheBlockIsInTheFileBeforeItIsReported)
{
    File("early");
    On();
    std::string inFileWhenReported;
    // This handler replaces the fixture's and reads the file at the moment of the report, which
    // shows that the write comes first.
    Terminal->OnDataReceived = [&](TObject*, PVaData, int) { inFileWhenReported = ReadFile(Path("early")); };
    Receive("$GPGGA\r\n");
    EXPECT_EQ(inFileWhenReported, "$GPGGA\r\n");
    // "$GPGGA\r\n" is 8 bytes: six characters, CR and LF.
    EXPECT_EQ(Terminal->CapturedBytes(), 8);
}

TEST_F(Capture, TheFileIsOpenCloseOnExecAndClosedWhenTheTerminalGoes)
{
    File("last");
    On();
    // Exactly one descriptor may be open on the file, and it must carry FD_CLOEXEC so that child
    // processes do not inherit it.
    const auto open = DescriptorsOpenOn(Path("last"));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0].CloseOnExec);
    Receive("first ");
    Receive("last block");
    // Destroying the terminal closes the file with both blocks already in it.
    Terminal.reset();
    EXPECT_TRUE(DescriptorsOpenOn(Path("last")).empty());
    EXPECT_EQ(ReadFile(Path("last")), "first last block");
}

TEST_F(Capture, OffClosesTheFile)
{
    File("closed");
    On();
    Off();
    EXPECT_TRUE(DescriptorsOpenOn(Path("closed")).empty());
    // With the file closed, the count reads -1.
    EXPECT_EQ(Terminal->CapturedBytes(), -1);
}

// A capture that cannot be written: how it is made, and the system's word for it.
struct FaultCase {
    const char* Name;
    void (*Arrange)(Capture& c);
    std::string (*FileName)(Capture& c);
    int Error;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c)
{
    return out << c.Name;
}

class CaptureFault : public Capture, public testing::WithParamInterface<FaultCase> {};

TEST_P(CaptureFault, ShowsEveryBlockReportsOnceAndRecoversWithANewFile)
{
    const FaultCase& c = GetParam();
    // Arrange sets up the file or name that will fail; capture is switched on only afterwards, so
    // the failure happens at that open or at the first write.
    c.Arrange(*this);
    On();
    const std::string name = c.FileName(*this);
    // Only a substring is checked, because the message text before the quoted name is not fixed
    // here; for the empty name it is "\"\": " followed by the ENOENT text.
    const std::string message = "\"" + name + "\": " + SysErrorMessage(c.Error);

    Receive("AB");
    Receive("CD");
    Receive("EF");
    EXPECT_EQ(BottomRow(), "ABCDEF") << "every block is shown";
    EXPECT_EQ(Reported, "ABCDEF") << "every block is reported";
    // While the blocks are handled, the fault is only posted; the recorder sees it once the event
    // loop runs.
    EXPECT_TRUE(Reports.Entries().empty()) << "reported from the event loop, not from inside the data path";
    RunPosted();
    ASSERT_EQ(Reports.Entries().size(), 1u) << "one report, then silence";
    EXPECT_NE(Reports.Messages()[0].find(message), std::string::npos) << Reports.Messages()[0];
    EXPECT_EQ(Reports.Entries()[0].Sender, Terminal.get());
    // Capture still reads true even though nothing is written, and the byte count reads -1.
    EXPECT_TRUE(Terminal->Capture()) << "capture reads as the user set it";
    EXPECT_EQ(Terminal->CapturedBytes(), -1);

    // Switched off and on again, the same fault is news once more.
    Off();
    // Switching off and on opens the file again, the open fails again and a second report is
    // posted.
    On();
    Receive("GH");
    RunPosted();
    EXPECT_EQ(Reports.Entries().size(), 2u);

    // A new file ends the silence: writing goes on there.
    Write("good", "");
    // "good" was created first because in the append case a missing file would fail again;
    // switching names while on opens the new file at once.
    File("good");
    Receive("IJ");
    RunPosted();
    EXPECT_EQ(ReadFile(Path("good")), "IJ");
    // Every block, including those that arrived during the faults, is on the screen in order.
    EXPECT_EQ(BottomRow(), "ABCDEFGHIJ");
    EXPECT_EQ(Reports.Entries().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Capture, CaptureFault,
    testing::Values(
        FaultCase{"ADirectory",
                  [](Capture& c) { fs::create_directory(c.Path("dir")); c.File("dir"); },
                  [](Capture& c) { return c.Path("dir").string(); }, EISDIR},
        FaultCase{"AMissingFileInAppendMode",
                  [](Capture& c) { c.Append(true); c.File("missing"); },
                  [](Capture& c) { return c.Path("missing").string(); }, ENOENT},
        FaultCase{"AnEmptyName", [](Capture&) {}, [](Capture&) { return std::string(); }, ENOENT},
        FaultCase{"AFullDisk", [](Capture& c) { c.Terminal->SetCaptureFile("/dev/full"); },
                  [](Capture&) { return std::string("/dev/full"); }, ENOSPC}),
    [](const auto& info) { return info.param.Name; });

// A pipe as the capture file: its reader may stop reading or go away at any time.
class CaptureToAPipe : public Capture {
protected:
    CaptureToAPipe()
    {
        // A FIFO in the temporary directory stands in for a reader process.
        EXPECT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
        // The read end is opened non-blocking first, so this open returns at once and the
        // terminal's later open of the write end finds a reader instead of waiting for one.
        Reader = open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(Reader, 0);
    }
    ~CaptureToAPipe() override
    {
        if (Reader >= 0)
            close(Reader);
    }
    std::string Drain() const
    {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(Reader, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    int Reader = -1;
};

// Count bytes in blocks of a thousand that each say where they are: "000042 ...\n".
std::string Numbered(int Count)
{
    std::string text;
    for (int i = 0; i < Count; ++i) {
        // Each block is a six-digit index and a space, padded to 999 bytes with one letter, then a
        // newline, 1000 bytes in all; block 42 reads "000042 " followed by 992 letters 'q' (42 %
        // 26 = 16) and "\n".
        std::string block = std::to_string(1000000 + i).substr(1) + " ";
        block.resize(999, static_cast<char>('a' + i % 26));
        text += block + "\n";
    }
    return text;
}

// Reads a pipe from a thread of its own, a little at a time, once it is let go, until
// the writer closes it.
class SlowReader {
public:
    // The thread starts last because FThread is declared after the semaphore, flags and text it
    // uses, so all of them already exist when Run begins.
    explicit SlowReader(int Fd) : FFd(Fd), FThread([this] { Run(); }) {}
    ~SlowReader()
    {
        // The stop flag is set before the release, so a thread still waiting on FGo leaves the
        // loop without reading.
        FStop = true;
        FGo.release();
        if (FThread.joinable())
            FThread.join();
    }
    void LetGo() { FGo.release(); }
    // FCount is an atomic copy of the text's size, readable while the thread runs; FText itself is
    // read only after the join.
    std::size_t Count() const { return FCount; }
    // Waits until the writer has closed the pipe and the reader has read it all.
    std::string Take()
    {
        if (FThread.joinable())
            FThread.join();
        return FText;
    }

private:
    void Run()
    {
        FGo.acquire();
        char buffer[1000];
        while (!FStop) {
            pollfd readable{FFd, POLLIN, 0};
            // The 10 ms timeout brings the loop back to check FStop even when nothing arrives.
            if (poll(&readable, 1, 10) <= 0)
                continue;
            const ssize_t n = read(FFd, buffer, sizeof buffer);
            // A read of 0 is end of file: the writer has closed its end, which is how Take's join
            // returns.
            if (n == 0)
                return;
            if (n > 0) {
                FText.append(buffer, static_cast<std::size_t>(n));
                FCount = FText.size();
            }
        }
    }

    int FFd;
    std::binary_semaphore FGo{0};
    std::atomic<bool> FStop{false};
    std::atomic<std::size_t> FCount{0};
    std::string FText;
    std::thread FThread;
};

TEST_F(CaptureToAPipe, AppendingToAPipeWritesWithoutSeeking)
{
    Append(true);
    File("pipe");
    On();
    // Append mode on a pipe must write without seeking, and the test checks that no fault is
    // reported.
    Receive("$GPGGA\r\n");
    RunPosted();
    EXPECT_TRUE(Reports.Entries().empty()) << Reports.Messages()[0];
    EXPECT_EQ(Drain(), "$GPGGA\r\n");
    EXPECT_EQ(Terminal->CapturedBytes(), 8) << "the bytes written: a pipe's size reads 0";
}

TEST_F(CaptureToAPipe, AReaderThatFallsBehindGetsEveryByteInOrder)
{
    File("pipe");
    On();
    const std::string sent = Numbered(300);
    const std::size_t half = sent.size() / 2; // more than a pipe holds
    // The reader is built but not yet let go, so nothing leaves the pipe until LetGo.
    SlowReader reader(Reader);
    ReceiveInBlocks(sent.substr(0, half));
    EXPECT_TRUE(Reported == sent.substr(0, half)) << "the screen is not held up";
    // The pipe fills, the rest waits in the terminal, and the blocks are still shown and reported
    // at once.
    EXPECT_LT(Terminal->CapturedBytes(), static_cast<std::int64_t>(half));
    EXPECT_GT(Terminal->CaptureWaiting(), 0u);

    // The reader catches up while more arrives.
    reader.LetGo();
    // The second half goes on in 1000-byte blocks from offset 150000 (300 blocks of 1000 bytes,
    // halved), with a turn of the event loop after each one.
    for (std::size_t at = half; at < sent.size(); at += 1000) {
        Receive(sent.substr(at, 1000));
        RunPosted();
    }
    ASSERT_TRUE(Served([&] { return reader.Count() >= sent.size(); })) << reader.Count() << " of " << sent.size();
    EXPECT_EQ(Terminal->CapturedBytes(), static_cast<std::int64_t>(sent.size()));
    EXPECT_EQ(Terminal->CaptureWaiting(), 0u);
    EXPECT_TRUE(Reports.Entries().empty()) << Reports.Messages()[0];
    Off();
    // Switching off closes the write end, the reader sees end of file and Take returns everything
    // it read.
    const std::string got = reader.Take();
    EXPECT_TRUE(got == sent) << "in order, none lost or twice: " << got.size() << " of " << sent.size();
}

TEST_F(CaptureToAPipe, StoppingWhileTheReaderIsBehindStillHandsItTheWaitingBytes)
{
    File("pipe");
    On();
    const std::string sent = Numbered(150);
    SlowReader reader(Reader);
    // All 150000 bytes are sent before the reader starts, so more than the pipe holds is left
    // waiting.
    ReceiveInBlocks(sent);
    ASSERT_GT(Terminal->CaptureWaiting(), 0u);
    reader.LetGo();
    // Switching off while the reader is catching up still delivers every waiting byte in order.
    Off();
    EXPECT_TRUE(reader.Take() == sent);
    EXPECT_TRUE(Reports.Entries().empty()) << Reports.Messages()[0];
}

TEST_F(CaptureToAPipe, AReaderThatStopsForMoreThanASecondEndsTheCaptureReportedOnce)
{
    File("pipe");
    On();
    const std::string sent = Numbered(200);
    // No reader thread ever drains the pipe, so the waiting bytes cannot move.
    ReceiveInBlocks(sent);
    EXPECT_TRUE(Reported == sent) << "every block reported";
    // The capture ends with EAGAIN once the reader has stayed stalled for more than a second, and
    // the test serves the event loop until that report appears.
    ASSERT_TRUE(Served([&] { return !Reports.Entries().empty(); }));
    Receive("after");
    RunPosted();
    ASSERT_EQ(Reports.Entries().size(), 1u);
    EXPECT_EQ(Reports.Messages()[0], "Cannot write capture file \"" + Path("pipe").string() + "\": " +
                                         SysErrorMessage(EAGAIN));
    EXPECT_EQ(Terminal->CapturedBytes(), -1);
    // Ending the capture drops what was waiting, and the pipe holds only a leading part of the
    // data, each byte once.
    EXPECT_EQ(Terminal->CaptureWaiting(), 0u) << "what waited is dropped";
    const std::string got = Drain();
    EXPECT_TRUE(got == sent.substr(0, got.size())) << "the pipe holds the start, once";
}

TEST_F(CaptureToAPipe, MoreWaitingThanTheBoundEndsTheCaptureAtOnce)
{
    File("pipe");
    On();
    const std::string block(4096, 'x');
    // 4096-byte blocks are sent until MaxWaiting plus 262144 bytes (1 << 18) have gone; the
    // waiting amount must never pass the bound, and passing it ends the capture without the
    // one-second wait.
    for (std::size_t sent = 0; sent < CaptureWriter::MaxWaiting + (1 << 18); sent += block.size()) {
        Receive(block);
        ASSERT_LE(Terminal->CaptureWaiting(), CaptureWriter::MaxWaiting);
    }
    RunPosted();
    ASSERT_EQ(Reports.Entries().size(), 1u);
    EXPECT_NE(Reports.Messages()[0].find(SysErrorMessage(EAGAIN)), std::string::npos) << Reports.Messages()[0];
    EXPECT_EQ(Terminal->CaptureWaiting(), 0u);
}

// Leaving a pipe whose reader is behind, by switching files or turning capture off:
// the reader gets what is left of its second, and what it has not taken then is
// lost, reported once by count and file.
struct LeavingCase {
    const char* Name;
    void (*Leave)(Capture& c);
};

std::ostream& operator<<(std::ostream& out, const LeavingCase& c)
{
    return out << c.Name;
}

class CaptureLeavingAPipe : public CaptureToAPipe, public testing::WithParamInterface<LeavingCase> {};

TEST_P(CaptureLeavingAPipe, ReportsTheBytesItsReaderDidNotTakeOnce)
{
    File("pipe");
    On();
    const std::string sent = Numbered(150);
    ReceiveInBlocks(sent);
    ASSERT_GT(Terminal->CaptureWaiting(), 0u);
    // Leaving drops the waiting bytes at once, and their loss is reported later from the event
    // loop.
    GetParam().Leave(*this);
    EXPECT_EQ(Terminal->CaptureWaiting(), 0u);
    EXPECT_TRUE(Reports.Entries().empty()) << "reported from the event loop";
    RunPosted();
    const std::string got = Drain();
    EXPECT_TRUE(got == sent.substr(0, got.size())) << "the pipe holds the start, once";
    ASSERT_EQ(Reports.Entries().size(), 1u);
    // The count is what the pipe did not take: if the pipe took 65536 of the 150000 bytes, the
    // message begins "84464 bytes".
    EXPECT_EQ(Reports.Messages()[0], std::to_string(sent.size() - got.size()) +
                                         " bytes were not written to capture file \"" + Path("pipe").string() +
                                         "\": its reader fell behind");
    EXPECT_EQ(Reports.Entries()[0].Sender, Terminal.get());
    // After the loss report, a new block triggers no further report, whether capture now goes to
    // another file or is off.
    Receive("after");
    RunPosted();
    EXPECT_EQ(Reports.Entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    CaptureToAPipe, CaptureLeavingAPipe,
    testing::Values(LeavingCase{"ForAnotherFile",
                                [](Capture& c) {
                                    // The new file is opened without append, so it is created and
                                    // holds only what came after the switch.
                                    c.File("next");
                                    c.Receive("after");
                                    EXPECT_EQ(ReadFile(c.Path("next")), "after");
                                }},
                    LeavingCase{"ByTurningCaptureOff", [](Capture& c) { c.Off(); }}),
    [](const auto& info) { return info.param.Name; });

// A reader that goes away, before any bytes wait for it or while some do: the system's
// word for it, not a second of waiting.
class CaptureToAGonePipe : public CaptureToAPipe, public testing::WithParamInterface<int> {};

TEST_P(CaptureToAGonePipe, IsAFaultNotTheEnd)
{
    File("pipe");
    On();
    // With parameter 0 nothing is sent before the reader goes away; with 150, 150000 bytes are
    // sent, more than the pipe holds, so some are still waiting.
    ReceiveInBlocks(Numbered(GetParam()));
    close(Reader);
    // Reader is cleared so that the fixture's destructor does not close the descriptor a second
    // time.
    Reader = -1;
    Receive("after");
    // The block after the fault is still shown.
    EXPECT_EQ(BottomRow(), "after");
    // The write fails with EPIPE, which is reported without waiting out the one-second grace given
    // to a slow reader.
    ASSERT_TRUE(Served([&] { return !Reports.Entries().empty(); }));
    EXPECT_EQ(Reports.Messages()[0], "Cannot write capture file \"" + Path("pipe").string() + "\": " +
                                         SysErrorMessage(EPIPE));
    RunPosted();
    EXPECT_EQ(Reports.Entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CaptureToAPipe, CaptureToAGonePipe, testing::Values(0, 150),
                         [](const auto& info) { return info.param ? "WhileBytesWait" : "BeforeAnyWait"; });

TEST_F(Capture, AppendingKeepsWhatOthersAddMeanwhile)
{
    Write("log", "old\n");
    Append(true);
    File("log");
    On();
    Receive("one\n");
    // Another writer appends a line between two received blocks.
    std::ofstream(Path("log"), std::ios::app) << "note\n";
    Receive("two\n");
    Off();
    // Each captured write goes to the file's current end, so the other writer's line stays between
    // "one" and "two".
    EXPECT_EQ(ReadFile(Path("log")), "old\none\nnote\ntwo\n");
}

TEST_F(Capture, TheFaultIsReportedAlsoWhenTheHandlerRaises)
{
    // A handler that throws makes Receive throw, yet the capture fault must still be posted and
    // reported with the file's name.
    Terminal->OnDataReceived = [](TObject*, PVaData, int) { throw Exception("handler fails"); };
    fs::create_directory(Path("dir"));
    File("dir");
    On();
    EXPECT_THROW(Receive("AB"), Exception);
    RunPosted();
    ASSERT_EQ(Reports.Entries().size(), 1u);
    EXPECT_NE(Reports.Messages()[0].find(Path("dir").string()), std::string::npos) << Reports.Messages()[0];
}

TEST_F(Capture, BlocksArrivingWhileTheFaultIsShownAreShownAndNotReportedAgain)
{
    // The program's handler shows a modal box, whose event loop lets more blocks in.
    platform::ExceptionHandler recorder = platform::SetExceptionHandler(nullptr);
    int reports = 0;
    // This handler stands in for a modal message box whose event loop lets another block arrive
    // while the report is being shown.
    platform::SetExceptionHandler([&](TObject*, std::exception_ptr) {
        ++reports;
        Receive("nested");
    });
    // An empty name fails to open with ENOENT, which gives the fault report.
    File("");
    On();
    Receive("first ");
    // Running the posted report calls the handler, which receives "nested" in the middle of the
    // report.
    RunPosted();
    // The previous handler is put back before the checks so that the fixture's recorder is in
    // place again.
    platform::SetExceptionHandler(std::move(recorder));
    // The nested block is shown but not reported a second time.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(BottomRow(), "first nested") << "in the order of arrival";
}

} // namespace

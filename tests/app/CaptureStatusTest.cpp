// The capture line in the window title, and how often it is refreshed.
#include "app/CaptureStatus.h"
#include "platform/gui/Forms.h"
#include "terminal/VaTerminal.h"

#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// One row of the caption table: Capture says whether capturing is on, File is the capture path,
// Size the byte count (-1 in the failing row) and Caption the exact title expected from the base
// title "Talmorin Terminal".
struct CaptionCase {
    const char* Name;
    bool Capture;
    std::string File;
    std::int64_t Size;
    std::string Caption;
};

// Prints only the case's Name, so a failing row is reported by that name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const CaptionCase& c)
{
    return out << c.Name;
}

class CaptureCaptionText : public testing::TestWithParam<CaptionCase> {};

TEST_P(CaptureCaptionText, NamesTheFileAndItsSize)
{
    const CaptionCase& c = GetParam();
    // With Capture false the base title comes back unchanged whatever File and Size hold; a Size
    // of -1 turns the byte count into the word "failed".
    EXPECT_EQ(CaptureCaption("Talmorin Terminal", c.Capture, c.File, c.Size), c.Caption);
}

// The last argument names each generated test after its row, e.g.
// States/CaptureCaptionText.NamesTheFileAndItsSize/OnAndFailed.
INSTANTIATE_TEST_SUITE_P(
    States, CaptureCaptionText,
    testing::Values(CaptionCase{"Off", false, "/tmp/a.log", 12, "Talmorin Terminal"},
                    CaptionCase{"OnAndEmpty", true, "/tmp/a.log", 0, "Talmorin Terminal - capturing to \"/tmp/a.log\": 0 bytes"},
                    CaptionCase{"OnAndGrown", true, "/tmp/a.log", 1048576,
                                "Talmorin Terminal - capturing to \"/tmp/a.log\": 1048576 bytes"},
                    CaptionCase{"OnAndFailed", true, "/tmp/dir", -1, "Talmorin Terminal - capture to \"/tmp/dir\" failed"}),
    [](const auto& info) { return info.param.Name; });

// Pumps Qt events on each poll so the status's deferred refresh can run, and is true once it no
// longer holds anything back; false if WaitUntil gives up first.
bool Settled(const CaptureStatus& Status)
{
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return !Status.Holding();
    });
}

TEST(CaptureStatus, ShowsTheFirstBlockAtOnceHoldsTheRestBackAndThenSleeps)
{
    TemporaryDirectory directory;
    TForm form(nullptr);
    form.SetCaption("T");
    TVaTerminal terminal(nullptr);
    CaptureStatus status(form, terminal);
    const std::string file = (directory.Path() / "c.log").string();
    const std::string title = "T - capturing to \"" + file + "\": ";

    // Before capture is switched on, DataArrived leaves the plain title and starts no hold.
    status.DataArrived();
    EXPECT_EQ(form.Caption(), "T") << "capture is off";
    EXPECT_FALSE(status.Holding());

    terminal.SetCaptureFile(file);
    terminal.SetCapture(true);
    terminal.HandleData("ab", 2);
    // The first block after a quiet spell reaches the title at once: 2 bytes for "ab".
    status.DataArrived();
    EXPECT_EQ(form.Caption(), title + "2 bytes");
    terminal.HandleData("cde", 3);
    status.DataArrived();
    // A second block arriving inside the hold is counted but not shown yet.
    EXPECT_EQ(form.Caption(), title + "2 bytes") << "held back";
    ASSERT_TRUE(Settled(status));
    // After the hold runs out the title catches up to 2 + 3 = 5 bytes.
    EXPECT_EQ(form.Caption(), title + "5 bytes");

    // Nothing arrives: no timer runs.
    QCoreApplication::processEvents();
    EXPECT_FALSE(status.Holding());
}

// The port's state and the capture's, both in the title: the port's first.
TEST(CaptureStatus, ShowsThePortsNoteBeforeTheCapture)
{
    TemporaryDirectory directory;
    TForm form(nullptr);
    form.SetCaption("T");
    TVaTerminal terminal(nullptr);
    CaptureStatus status(form, terminal);
    // A port note reaches the title at once, without any DataArrived call.
    status.SetPortNote("COM33 \u2014 device gone");
    EXPECT_EQ(form.Caption(), "T - COM33 \u2014 device gone");
    const std::string file = (directory.Path() / "c.log").string();
    terminal.SetCaptureFile(file);
    terminal.SetCapture(true);
    terminal.HandleData("abc", 3);
    status.DataArrived();
    // With both set, the note comes first and the capture text follows, each after its own " - "
    // separator.
    EXPECT_EQ(form.Caption(), "T - COM33 \u2014 device gone - capturing to \"" + file + "\": 3 bytes");
    // An empty note drops the note and its separator, leaving the capture text straight after the
    // base title.
    status.SetPortNote("");
    EXPECT_EQ(form.Caption(), "T - capturing to \"" + file + "\": 3 bytes");
}

TEST(CaptureStatus, CountsWhatAPipesReaderTookAlsoAfterTheDataStop)
{
    TemporaryDirectory directory;
    const std::string pipe = (directory.Path() / "pipe").string();
    // A FIFO stands in for the capture file, so the bytes written are bounded by what the test
    // reads out of it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open without waiting for a writer, and opening it before
    // capture starts gives the terminal's write side a reader; it also keeps read() from blocking
    // in the drain loop below.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ExceptionRecorder reports;
    TForm form(nullptr);
    form.SetCaption("T");
    TVaTerminal terminal(nullptr);
    CaptureStatus status(form, terminal);
    terminal.SetCaptureFile(pipe);
    terminal.SetCapture(true);
    const std::string title = "T - capturing to \"" + pipe + "\": ";

    const std::string block(100000, 'x'); // more than the pipe holds
    terminal.HandleData(block.data(), static_cast<int>(block.size()));
    status.DataArrived();
    // The terminal can write only what fits in the FIFO until the reader drains it, so a title
    // claiming all 100000 bytes here would be counting more than was written.
    EXPECT_NE(form.Caption(), title + "100000 bytes") << "the reader has not taken it all yet";
    EXPECT_NE(form.Caption(), title + "0 bytes") << "a pipe's size is no count";

    // Nothing more arrives while the reader catches up: the title follows it all the same.
    EXPECT_TRUE(WaitUntil([&] {
        char buffer[4096];
        // Reads until the FIFO is empty (read returns -1 with EAGAIN) or closed (0), making room
        // for the terminal to write more each round.
        while (read(reader, buffer, sizeof buffer) > 0) {
        }
        // Only events are pumped here and no DataArrived is called, so the title must advance from
        // the terminal's own later writes.
        QCoreApplication::processEvents();
        return form.Caption() == title + "100000 bytes";
    })) << form.Caption();
    EXPECT_TRUE(Settled(status)) << "and then sleeps";
    // The streamed message indexes [0] only when the expectation fails, which is when Messages()
    // is not empty.
    EXPECT_TRUE(reports.Messages().empty()) << reports.Messages()[0];
    close(reader);
}

} // namespace

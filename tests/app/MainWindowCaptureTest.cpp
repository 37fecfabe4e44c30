// Capture in the program's window: received bytes reach the file unchanged, faults
// never hide them, and the user reaches it all through the terminal's context menu.
#include "app/Unit1.h"
#include "platform/core/SystemError.h"
#include "platform/gui/Application.h"

#include "PaneUser.h"
#include "PseudoTerminal.h"
#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"
#include "UserMouse.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The default time limit for every wait in these tests; only the test whose message box waits for
// data passes a shorter one, twenty seconds.
constexpr auto Generous = std::chrono::seconds(120);

bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout = Generous)
{
    return WaitWithEvents(Condition, Timeout);
}

// The non-throwing file_size reports 0 while the capture file does not exist yet, so the waits can
// poll before the terminal has created it.
std::uintmax_t SizeOf(const fs::path& File)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(File, error);
    return error ? 0 : size;
}

// Where two byte strings first differ, for a readable failure on large data.
testing::AssertionResult SameBytes(const std::string& Expected, const std::string& Actual)
{
    // With four iterators mismatch stops at the end of the shorter string, so both ends are
    // reached only when sizes and bytes agree. For example, "abc" against "abd" fails at offset 2,
    // and "abc" against "ab" also fails at offset 2, with sizes 3 and 2.
    const auto [e, a] = std::mismatch(Expected.begin(), Expected.end(), Actual.begin(), Actual.end());
    if (e == Expected.end() && a == Actual.end())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sizes " << Expected.size() << " and " << Actual.size()
                                       << ", first difference at offset " << (e - Expected.begin());
}

// The main window as the program builds it; message boxes and the file chooser are
// answered by the test, and COM7 stands for whatever the test links.
class CaptureWindow : public testing::Test {
protected:
    // The hooks are set before the form is built, so any box or dialog the form raises while
    // starting is already answered.
    CaptureWindow()
    {
        // Every box is recorded and answered with OK at once, so no test ever waits for a user.
        Application->MessageBoxHook = [this](const std::string& Text, const std::string&, unsigned) {
            Boxes.push_back(Text);
            return IDOK;
        };
        // Without a queued Choice the dialog counts as cancelled. Otherwise it records what the
        // chooser proposed, puts in the front Choice's file and append state, and uses that Choice
        // up.
        Application->SaveDialogHook = [this](TSaveDialog& Dialog) {
            if (Choices.empty())
                return false;
            Proposed.push_back({Dialog.FileName(), Dialog.Checked()});
            Dialog.SetFileName(Choices.front().File);
            Dialog.SetChecked(Choices.front().Append);
            Choices.pop_front();
            return true;
        };
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
        // Clicks go through the window, which must be on the screen first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
    }
    // The form goes first, while the hooks and Boxes still exist, so a box raised as the window
    // closes is still recorded.
    ~CaptureWindow() override
    {
        Form.reset();
        Application->MessageBoxHook = nullptr;
        Application->SaveDialogHook = nullptr;
    }

    TVaTerminal& Terminal() const { return *Form->VaTerminal1; }
    fs::path Path(const std::string& Name) const { return Files.Path() / Name; }

    // The name is set before capture is switched on, so the switch applies to this file.
    void CaptureTo(const fs::path& File)
    {
        Terminal().SetCaptureFile(File.string());
        Terminal().SetCapture(true);
    }

    // Opens the port on a pseudo-terminal of the test's.
    void OpenOn(const PseudoTerminal& Pty)
    {
        // The port's name must point at the pseudo-terminal before Open. Because ASSERT returns
        // from this void helper only, the caller goes on after a failure.
        Devices.Link("COM7", Pty.SlavePath());
        Form->VaComm1->Open();
        ASSERT_TRUE(Form->VaComm1->Active());
    }

    std::string Screen() const { return PaneScreen(Terminal()); }
    // Searches the whole text of the screen, so a line counts wherever it was drawn.
    bool Shows(const std::string& Text) const { return Screen().find(Text) != std::string::npos; }

    // One answer for the save dialog: the file to write, and whether Append is checked.
    struct Choice {
        std::string File;
        bool Append;
    };

    QMenu* OpenMenu() const { return OpenPaneMenu(Terminal()); }
    void ChooseFromMenu(const QString& Text) { ChooseFromPaneMenu(Terminal(), Text); }

    ScopedDeviceDirectory Devices;
    TemporaryDirectory Files;
    std::vector<std::string> Boxes;
    std::deque<Choice> Choices;
    std::vector<Choice> Proposed;
    std::unique_ptr<TForm1> Form;
};

TEST_F(CaptureWindow, StartsWithCaptureOffAndTheMenuOnThePane)
{
    EXPECT_FALSE(Terminal().Capture());
    EXPECT_FALSE(Terminal().CaptureAppend());
    EXPECT_EQ(Terminal().CaptureFile(), "");
    EXPECT_EQ(Terminal().PopupMenu(), Form->PopupMenu1);
    // The pane's width is 574 plus the scroll bar's width plus 2.
    EXPECT_EQ(Terminal().Widget()->geometry(), QRect(151, 8, 574 + Terminal().ScrollBar().BarWidth() + 2, 350));
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
}

// Every recording, replayed by the talker as its device sent it, over and over.
class ReplayedRecording : public CaptureWindow, public testing::WithParamInterface<std::string> {};

std::vector<std::string> Recordings()
{
    return RecordingNames(NMEA_TESTDATA_DIR);
}

TEST_P(ReplayedRecording, ArrivesInTheCaptureFileByteForByte)
{
    const fs::path recording = fs::path(NMEA_TESTDATA_DIR) / GetParam();
    const std::string sent = ReplayedBytes(GetParam());
    ASSERT_FALSE(sent.empty());

    // The talker replays the recording continuously on COM 7 and starts over after its last
    // sentence.
    TalkerProcess talker({"--replay", recording.string(), "--com", "7", "--flood"});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    const fs::path capture = Path("capture.log");
    CaptureTo(capture);
    Form->VaComm1->Open();
    ASSERT_TRUE(Form->VaComm1->Active());
    // At least one whole pass must be captured before the port is closed.
    ASSERT_TRUE(WaitFor([&] { return SizeOf(capture) >= sent.size(); })) << SizeOf(capture) << " of " << sent.size();
    // Closing the port first stops further writes, so the file read next is complete.
    Form->VaComm1->Close();

    // The talker starts over after the last sentence: whatever came after the first
    // pass is the recording again from its start.
    const std::string captured = ReadFile(capture);
    std::string expected;
    // The expected bytes are the recording repeated past the captured size, then cut to that size.
    // For example, with 100 bytes sent and 250 captured, three copies make 300 bytes, cut to 250,
    // and the last 50 are the recording's first 50.
    while (expected.size() < captured.size())
        expected += sent;
    expected.resize(captured.size());
    EXPECT_TRUE(SameBytes(expected, captured));
    EXPECT_TRUE(Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Recordings, ReplayedRecording, testing::ValuesIn(Recordings()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters of the file's stem are replaced. For example,
                             // "gps-2.nmea" gives "gps_2".
                             std::string name = fs::path(info.param).stem().string();
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

TEST_F(CaptureWindow, AMegabyteOfEveryByteValueArrivesUnchanged)
{
    // A mebibyte, 1048576 bytes. The first 256 bytes are the values 0 to 255 in order, so each
    // byte value is sent at least once; the rest come from a generator with a fixed seed, so each
    // run sends the same data.
    std::string data(1 << 20, '\0');
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i < 256 ? static_cast<int>(i) : byte(random));

    PseudoTerminal pty;
    const fs::path capture = Path("random.bin");
    CaptureTo(capture);
    OpenOn(pty);
    // The far side writes while this thread hands the blocks to the terminal.
    std::thread farSide([&] { pty.Send(data); });
    const bool complete = WaitFor([&] { return SizeOf(capture) >= data.size(); });
    // The thread is joined before the ASSERT can return, since destroying a joinable std::thread
    // ends the program.
    farSide.join();
    ASSERT_TRUE(complete) << SizeOf(capture) << " of " << data.size();
    Form->VaComm1->Close();
    EXPECT_TRUE(SameBytes(data, ReadFile(capture)));
}

TEST_F(CaptureWindow, ADirectoryAsTheFileShowsTheDataReportsOnceAndGoesOn)
{
    fs::create_directory(Path("dir"));
    // A directory cannot be opened as a file. The test checks that one box is shown for two
    // sentences, that capture stays on and that the title reports the failure.
    CaptureTo(Path("dir"));
    PseudoTerminal pty;
    OpenOn(pty);
    pty.Send("$GPGGA,first*00\r\n");
    ASSERT_TRUE(WaitFor([&] { return Shows("$GPGGA,first*00"); }));
    pty.Send("$GPGGA,second*00\r\n");
    ASSERT_TRUE(WaitFor([&] { return Shows("$GPGGA,second*00"); }));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "Cannot open capture file \"" + Path("dir").string() + "\": " + SysErrorMessage(EISDIR));
    EXPECT_TRUE(Terminal().Capture());
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal - capture to \"" + Path("dir").string() + "\" failed");
}

TEST_F(CaptureWindow, DataKeepArrivingWhileTheFaultIsOnTheScreen)
{
    // Writing to /dev/full fails with ENOSPC, so the first received block makes a write fault.
    CaptureTo("/dev/full");
    PseudoTerminal pty;
    OpenOn(pty);
    std::vector<std::string> captions;
    bool shownWhileUp = false;
    // This hook replaces the fixture's own. While it runs, the box counts as up: it sends another
    // sentence and waits for it on the screen.
    Application->MessageBoxHook = [&](const std::string& Text, const std::string& Caption, unsigned Flags) {
        Boxes.push_back(Text);
        captions.push_back(Caption);
        EXPECT_EQ(Flags, MB_OK | MB_ICONSTOP);
        // The user has not pressed OK yet: the port must still be read.
        pty.Send("$GPGGA,while the box is up*00\r\n");
        shownWhileUp = WaitFor([&] { return Shows("$GPGGA,while the box is up*00"); }, std::chrono::seconds(20));
        return IDOK;
    };
    pty.Send("$GPGGA,first*00\r\n");
    ASSERT_TRUE(WaitFor([&] { return !Boxes.empty(); }));
    EXPECT_TRUE(shownWhileUp) << Screen();
    pty.Send("$GPGGA,after*00\r\n");
    ASSERT_TRUE(WaitFor([&] { return Shows("$GPGGA,after*00"); }));
    // Only one box is shown, although later sentences also fail to be written.
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Cannot write capture file \"/dev/full\": " + SysErrorMessage(ENOSPC)}));
    EXPECT_EQ(captions, (std::vector<std::string>{"Talmorin Terminal"}));
}

TEST_F(CaptureWindow, ClosingTheWindowWithCaptureOnLeavesTheCompleteFile)
{
    const fs::path capture = Path("closing.log");
    CaptureTo(capture);
    PseudoTerminal pty;
    OpenOn(pty);
    std::string sent;
    for (int i = 0; i < 20; ++i) {
        const std::string sentence = "$GPZDA," + std::to_string(i) + "*00\r\n";
        pty.Send(sentence);
        sent += sentence;
    }
    ASSERT_TRUE(WaitFor([&] { return Shows("$GPZDA,19*00"); }));
    // Destroying the form closes the window while capture is still on.
    Form.reset();
    EXPECT_TRUE(DescriptorsOpenOn(capture).empty()) << "the file is closed with the window";
    EXPECT_EQ(ReadFile(capture), sent);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(CaptureWindow, TheContextMenuCapturesAppendsAndStops)
{
    PseudoTerminal pty;
    OpenOn(pty);
    const fs::path capture = Path("menu.log");
    auto arrive = [&](const std::string& Line) {
        pty.Send(Line + "\r\n");
        ASSERT_TRUE(WaitFor([&] { return Shows(Line); })) << Line;
    };

    arrive("before");
    // The focus is moved away first, so the test can see that opening the menu focuses the pane.
    Form->Button1->Widget()->setFocus();
    ASSERT_FALSE(Terminal().Focused());
    // The answer is queued before the menu item is chosen, because the hook uses it up when the
    // chooser opens.
    Choices.push_back({capture.string(), false});
    ChooseFromMenu("Cap&ture to file\u2026");
    EXPECT_TRUE(Terminal().Focused()) << "the right button focuses the pane";
    arrive("one");
    ChooseFromMenu("&Stop capture");
    arrive("between");
    Choices.push_back({capture.string(), true});
    ChooseFromMenu("Cap&ture to file\u2026");
    arrive("two");
    ChooseFromMenu("&Stop capture");
    arrive("after");

    // Only the lines that arrived while capture was on are in the file; the second capture
    // appended to the first.
    EXPECT_EQ(ReadFile(capture), "one\r\ntwo\r\n");
    ASSERT_EQ(Proposed.size(), 2u);
    EXPECT_EQ(Proposed[1].File, capture.string()) << "the chooser proposes the last file";
    // The second chooser proposes Append unchecked, even though the answer given to it checks it.
    EXPECT_FALSE(Proposed[1].Append);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(CaptureWindow, TheMenuOffersStopOnlyWhileCapturingAndClearsTheScreen)
{
    // Opens the menu, checks its whole list of entries, closes the menu again and returns whether
    // the named entry was enabled. Empty texts are the separators.
    auto itemEnabled = [&](const QString& Text) {
        QMenu* menu = OpenMenu();
        EXPECT_NE(menu, nullptr);
        bool enabled = false;
        QStringList texts;
        // When the menu does not open, the loop runs over an empty list, so the comparison of
        // entries fails instead of the test crashing.
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            texts << action->text();
            if (action->text() == Text)
                enabled = action->isEnabled();
        }
        EXPECT_EQ(texts, (QStringList{"Cop&y", "&Paste", "Select &all", "", "Cap&ture to file\u2026", "&Stop capture",
                                      "Recor&d session\u2026", "Stop record&ing", "C&lear screen", "Pa&use", "&Find\u2026", "&Reconnect automatically", "",
                                      "&NMEA sentences\u2026", "S&end NMEA\u2026", "Mar&k NMEA errors", "", "&Close port",
                                      "&Open the port at start"}));
        if (menu)
            menu->close();
        return enabled;
    };
    EXPECT_FALSE(itemEnabled("&Stop capture"));
    CaptureTo(Path("on.log"));
    EXPECT_TRUE(itemEnabled("&Stop capture"));

    // Text is put on the screen directly, without the port.
    Terminal().AddText("visible");
    ASSERT_TRUE(Shows("visible"));
    ChooseFromMenu("C&lear screen");
    EXPECT_FALSE(Shows("visible"));
}

TEST_F(CaptureWindow, AFileTheMenuCannotOpenIsReportedAtOnceAndCaptureStaysOff)
{
    fs::create_directory(Path("dir"));
    Choices.push_back({Path("dir").string(), false});
    ChooseFromMenu("Cap&ture to file\u2026");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Cannot open capture file \"" + Path("dir").string() + "\": " +
                                               SysErrorMessage(EISDIR)}));
    EXPECT_FALSE(Terminal().Capture());
    // Capture stays off, but the name is kept.
    EXPECT_EQ(Terminal().CaptureFile(), Path("dir").string()) << "kept for the next try";
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
}

TEST_F(CaptureWindow, TheTitleShowsTheFileAndItsGrowingSize)
{
    PseudoTerminal pty;
    OpenOn(pty);
    const fs::path capture = Path("title.log");
    Choices.push_back({capture.string(), false});
    ChooseFromMenu("Cap&ture to file\u2026");
    const std::string title = "Talmorin Terminal - capturing to \"" + capture.string() + "\": ";
    EXPECT_EQ(Form->Caption(), title + "0 bytes");
    pty.Send("12345");
    // "12345" is 5 bytes, and "6789\r\n" adds 6 more, making 11.
    EXPECT_TRUE(WaitFor([&] { return Form->Caption() == title + "5 bytes"; })) << Form->Caption();
    pty.Send("6789\r\n");
    EXPECT_TRUE(WaitFor([&] { return Form->Caption() == title + "11 bytes"; })) << Form->Caption();
    ChooseFromMenu("&Stop capture");
    // Stopping capture brings back the plain title.
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
}

} // namespace

// The main window's NMEA tools as a user meets them: the sentence monitor next to the
// window, counting what a lying talker owns up to, and the send field, whose lines
// reach the far side framed and show in the pane as sent.
#include "app/Unit1.h"
#include "nmea/Command.h"
#include "platform/gui/Application.h"

#include "DamageReports.h"
#include "GuiUser.h"
#include "PaneUser.h"
#include "PseudoTerminal.h"
#include "Replay.h"
#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The framed line as the pane shows it: without CR LF.
std::string Shown(const std::string& Line)
{
    // Frames the line as the port gets it, e.g. "PMTK220,1000" becomes the 18 bytes
    // "$PMTK220,1000*1F\r\n", then cuts the final two bytes, leaving the 16 that the pane shows
    // after its "> " mark.
    const std::string framed = nmea::FrameCommand(Line);
    return framed.substr(0, framed.size() - 2);
}

// The main window as the program builds it, with a configuration folder of its own
// (where the send history is kept) and COM7 standing for what the test links.
class NmeaWindow : public testing::Test {
protected:
    NmeaWindow()
    {
        // Every message box the window raises lands here instead of on screen. Only its text is
        // kept, title and flags are ignored, and IDOK is answered, so a test proves no box came up
        // by checking that Boxes is empty. The hook is set before Start, so boxes raised while the
        // window is built are caught too.
        Application->MessageBoxHook = [this](const std::string& Text, const std::string&, unsigned) {
            Boxes.push_back(Text);
            return IDOK;
        };
        Start();
    }
    ~NmeaWindow() override
    {
        // The window goes first, while the hook, the configuration folder and its environment
        // variable still exist; closing it writes the send history, which the restart case then
        // finds on disk.
        Form.reset();
        Application->MessageBoxHook = nullptr;
    }

    void Start()
    {
        // Start runs a second time after Form.reset() to build a fresh window over the same
        // configuration folder; waiting for exposure lets key and mouse events reach it.
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
    }

    TVaTerminal& Terminal() const { return *Form->VaTerminal1; }
    NmeaTools& Nmea() const { return Form->Nmea(); }
    bool Shows(const std::string& Text) const { return PaneScreen(Terminal()).find(Text) != std::string::npos; }

    void OpenOn(const PseudoTerminal& Pty)
    {
        // Points the COM7 device name at the pseudo terminal's slave side, so the port opens onto
        // the line whose other end the test drives with Send and ReceiveWaiting.
        Devices.Link("COM7", Pty.SlavePath());
        Form->VaComm1->Open();
        ASSERT_TRUE(Form->VaComm1->Active());
    }

    void Arrives(PseudoTerminal& Pty, const std::string& Bytes, const std::string& Shown)
    {
        // Writes from the far side, then waits until the pane's screen text contains Shown; on a
        // timeout the failure prints the whole screen.
        Pty.Send(Bytes);
        ASSERT_TRUE(WaitWithEvents([&] { return Shows(Shown); })) << PaneScreen(Terminal());
    }

    // Ctrl+Shift+S in the main window, focus in the pane.
    QLineEdit& OpenSendField()
    {
        // A window of the main one's own counts as active with it: make it the one.
        Form->Widget()->activateWindow();
        QApplication::setActiveWindow(Form->Widget());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Form->Widget(); }, 10000));
        // The shortcut reaches the pane only once the main window is active, hence the wait above;
        // the send window it opens is expected to be shown, and its field is returned for typing.
        QTest::keyClick(Terminal().Widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        views::SendSentenceWindow* window = Nmea().SendWindow();
        EXPECT_TRUE(window && window->isVisible());
        return *window->Field();
    }

    void TypeAndSend(const QString& Line)
    {
        QLineEdit& field = OpenSendField();
        // The field can still hold text from an earlier or a cancelled send, so it is cleared
        // before typing; Return then sends the line.
        field.clear();
        QTest::keyClicks(&field, Line);
        QTest::keyClick(&field, Qt::Key_Return);
    }

    // What the far side has received once it holds Count bytes; the window's own work
    // runs meanwhile, as the port's writes need it.
    static std::string FarSideGets(PseudoTerminal& Pty, std::size_t Count)
    {
        std::string received;
        // Collects from the far side until Count bytes are in or 20 seconds pass, pumping the
        // window's events meanwhile; on a timeout it returns what came, so the comparison shows
        // the short or wrong result.
        WaitWithEvents([&] {
            Pty.ReceiveWaiting(received, Count);
            return received.size() >= Count;
        }, std::chrono::seconds(20));
        return received;
    }

    // The logical line that holds Text, or -1.
    int LineOf(const std::string& Text) const
    {
        for (int y = 0; y < Terminal().Rows(); ++y) {
            if (PaneLine(Terminal(), y) == Text)
                return y;
        }
        return -1;
    }

    TemporaryDirectory Configuration;
    // Built after Configuration and before the window, so XDG_CONFIG_HOME names the temporary
    // folder while the window reads and writes its send history.
    ScopedEnvironment ConfigurationHome{"XDG_CONFIG_HOME", Configuration.Path().string()};
    ScopedDeviceDirectory Devices;
    // Texts of the message boxes shown, in order.
    std::vector<std::string> Boxes;
    std::unique_ptr<TForm1> Form;
};

TEST_F(NmeaWindow, TheMenuOpensTheMonitorBesideTheWindowAndCtrlShiftSTheSendField)
{
    // The entry opens the monitor as a separate, modeless top-level window placed to the right of
    // the main window's frame.
    ChooseFromPaneMenu(Terminal(), "&NMEA sentences\u2026");
    views::SentenceMonitorWindow* monitor = Nmea().MonitorWindow();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_FALSE(monitor->isModal());
    EXPECT_TRUE(monitor->isWindow());
    EXPECT_EQ(monitor->windowTitle(), "NMEA sentences");
    EXPECT_GT(monitor->x(), Form->Widget()->frameGeometry().right()) << "beside the main window";

    // Ctrl+Shift+S opens the send field with focus; Escape hides it and the menu entry shows it
    // again, all without a message box.
    QLineEdit& field = OpenSendField();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }, 10000));
    EXPECT_EQ(Form->SendNmea1->Action()->shortcut(), QKeySequence("Ctrl+Shift+S")) << "shown in the menu";
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_FALSE(Nmea().SendWindow()->isVisible());
    ChooseFromPaneMenu(Terminal(), "S&end NMEA\u2026");
    EXPECT_TRUE(Nmea().SendWindow()->isVisible());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(NmeaWindow, ASentLineReachesTheFarSideFramedShowsAsSentAndStaysOutOfTheCapture)
{
    const fs::path capture = Configuration.Path() / "capture.log";
    // Capture is switched on before any data, so the file records everything received from here
    // on.
    Terminal().SetCaptureFile(capture.string());
    Terminal().SetCapture(true);
    PseudoTerminal pty;
    OpenOn(pty);
    Arrives(pty, "$GPGGA,1*4B\r\n", "$GPGGA,1*4B");

    // Typed without "$" or checksum; the window frames it, so the far side gets 18 bytes:
    // "$PMTK220,1000*1F" plus CR LF.
    TypeAndSend("PMTK220,1000");
    EXPECT_EQ(FarSideGets(pty, 18), "$PMTK220,1000*1F\r\n");
    ASSERT_TRUE(WaitWithEvents([&] { return LineOf("> $PMTK220,1000*1F") >= 0; })) << PaneScreen(Terminal());
    const int sent = LineOf("> $PMTK220,1000*1F");
    // All 18 cells of "> $PMTK220,1000*1F" are drawn in the echo colour, while the line above it,
    // sent + 1, is the earlier received sentence in white.
    for (int x = 0; x < 18; ++x)
        EXPECT_EQ(Terminal().Buffer().GetFCol(x, sent), SentLineEcho::SentColor) << x;
    EXPECT_EQ(Terminal().Buffer().GetFCol(0, sent + 1), clWhite) << "the received line keeps the pane's colour";

    Arrives(pty, "$GPGGA,2*48\r\n", "$GPGGA,2*48");
    // A sentence received after the send lands directly below the echo, one lower in logical
    // numbering.
    EXPECT_EQ(LineOf("$GPGGA,2*48"), LineOf("> $PMTK220,1000*1F") - 1);
    Form->VaComm1->Close();
    // Read after the port closes: the capture holds only the two received sentences, not the sent
    // line or its echo.
    EXPECT_EQ(ReadFile(capture), "$GPGGA,1*4B\r\n$GPGGA,2*48\r\n");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(NmeaWindow, AWrongTypedChecksumIsAskedAboutBeforeItGoes)
{
    PseudoTerminal pty;
    OpenOn(pty);
    UserAnswersNextBox("Cancel");
    // The checksum 00 differs from the 1F the framing computes for this text, so sending asks
    // first; Cancel sends nothing and leaves the typed text in the field.
    TypeAndSend("$PMTK220,1000*00");
    EXPECT_EQ(Nmea().SendWindow()->Field()->text(), "$PMTK220,1000*00");
    // Send confirms, and the line goes as typed, checksum unchanged, with only CR LF added.
    UserAnswersNextBox("Send");
    QTest::keyClick(Nmea().SendWindow()->Field(), Qt::Key_Return);
    // Had the first Enter sent anything, it would come first.
    EXPECT_EQ(FarSideGets(pty, 18), "$PMTK220,1000*00\r\n");
}

TEST_F(NmeaWindow, TheLinesSentAreRecalledAfterARestart)
{
    PseudoTerminal pty;
    OpenOn(pty);
    TypeAndSend("PMTK220,1000");
    TypeAndSend("PMTK101");
    // Both lines go framed in the order typed; the byte count is the first line's 18 plus the
    // second framed line and its CR LF.
    EXPECT_EQ(FarSideGets(pty, 18 + Shown("PMTK101").size() + 2), "$PMTK220,1000*1F\r\n" + Shown("PMTK101") + "\r\n");
    // Destroying the window writes the history to nmea.ini under the folder that XDG_CONFIG_HOME
    // names.
    Form.reset();
    EXPECT_TRUE(fs::exists(Configuration.Path() / "talmorin-terminal" / "nmea.ini"));

    Start();
    QLineEdit& field = OpenSendField();
    // In the new window, Up recalls the most recent line first, then the one before, both as typed
    // without framing.
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.text(), "PMTK101");
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.text(), "PMTK220,1000");
}

TEST_F(NmeaWindow, ASentLineWaitsForAHalfShownReceivedLineToEnd)
{
    // A hold limit so large that it cannot run out here: the echo is held until the half-shown
    // line ends.
    Nmea().Echo().SetHoldLimit(3'600'000);
    PseudoTerminal pty;
    OpenOn(pty);
    // Half a sentence with no CR LF, so the pane's current line stays open.
    Arrives(pty, "$GPGGA,12", "$GPGGA,12");
    TypeAndSend("PMTK101");
    // The bytes leave at once; only the echo in the pane waits.
    FarSideGets(pty, Shown("PMTK101").size() + 2);
    EXPECT_TRUE(Nmea().Echo().Holding());
    EXPECT_FALSE(Shows("> "));

    // The rest of the sentence closes the line, and only then does the echo appear, directly below
    // the completed sentence.
    Arrives(pty, "34*00\r\n", "> " + Shown("PMTK101"));
    const int received = LineOf("$GPGGA,1234*00");
    ASSERT_GE(received, 0) << PaneScreen(Terminal());
    EXPECT_EQ(LineOf("> " + Shown("PMTK101")), received - 1);
}

TEST_F(NmeaWindow, AReceivedLineThatStaysHalfShownIsBrokenForTheSentLine)
{
    // The default limit is 500; 10 makes it run out almost at once, so the echo breaks into the
    // open line.
    EXPECT_EQ(Nmea().Echo().HoldLimit(), 500);
    Nmea().Echo().SetHoldLimit(10);
    PseudoTerminal pty;
    OpenOn(pty);
    Arrives(pty, "$GPGGA,12", "$GPGGA,12");
    TypeAndSend("PMTK101");
    ASSERT_TRUE(WaitWithEvents([&] { return !Nmea().Echo().Holding(); }));
    const int received = LineOf("$GPGGA,12");
    ASSERT_GE(received, 0) << PaneScreen(Terminal());
    // The echo sits right below the broken half line, and the rest of the sentence, arriving
    // later, starts a line of its own below the echo, two lower than the first half.
    EXPECT_EQ(LineOf("> " + Shown("PMTK101")), received - 1);
    Arrives(pty, "34*00\r\n", "34*00");
    EXPECT_EQ(LineOf("34*00"), LineOf("$GPGGA,12") - 2);
}

// The talker damages one sentence in ten of a recording, the same ones under a seed,
// and says which on standard error; the monitor window counts exactly those.
TEST_F(NmeaWindow, TheMonitorCountsTheErrorsALyingTalkerReports)
{
    const fs::path recording = fs::path(NMEA_TESTDATA_DIR) / "furuno_gl_ga.log";
    const std::vector<std::string> sentences = talker::ReplaySentences(ReadFile(recording));
    {
        // Fed through a separate monitor, the replayed recording must show no faults, so any fault
        // counted later comes from the talker's damage.
        nmea::Monitor undamaged;
        const std::string sound = ReplayedBytes(recording.filename().string());
        undamaged.Feed(reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size(), {});
        ASSERT_EQ(undamaged.Statistics().Totals().BadChecksums + undamaged.Statistics().Totals().OtherFaults, 0u)
            << "a recording without faults of its own";
    }
    // Replays the recording once on COM7 as fast as it can, damaging one sentence in ten; seed 5
    // makes the damage repeat from run to run.
    TalkerProcess talker({"--replay", recording.string(), "--com", "7", "--once", "--flood", "--corrupt", "0.1",
                          "--seed", "5"});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    Form->VaComm1->Open();
    ASSERT_TRUE(Form->VaComm1->Active());
    ChooseFromPaneMenu(Terminal(), "&NMEA sentences\u2026");

    const nmea::Monitor& monitor = Nmea().Monitor();
    // Waits up to 120 seconds, pumping events, until the monitor has taken exactly as many bytes
    // as the damaged stream rebuilt from the talker's reports. The reports are read again on each
    // poll, since more arrive while the talker runs.
    const bool all = talker.WaitUntil([&] {
        QCoreApplication::processEvents();
        return monitor.Stream().Offset() == DamagedStream(sentences, DamageReports(talker.Errors())).size();
    }, std::chrono::seconds(120));
    ASSERT_TRUE(all) << monitor.Stream().Offset() << " bytes came\n" << talker.Errors();

    const std::vector<DamageReport> reports = DamageReports(talker.Errors());
    ASSERT_NE(reports.back().Number == sentences.size() && reports.back().Kind == "cut", true)
        << "a cut last sentence would wait for the stream's end";
    std::map<std::string, std::uint64_t> kinds;
    for (const DamageReport& report : reports)
        ++kinds[report.Kind];
    // Seed 5 yields all four kinds of damage, so both fault counters below are exercised.
    EXPECT_EQ(kinds.size(), 4u) << "every kind of damage";

    // Reads a monitor label by object name; a missing label reads "no label", which matches no
    // count.
    auto shown = [&](const char* Name) {
        auto* label = Nmea().MonitorWindow()->findChild<QLabel*>(QString::fromLatin1(Name));
        return label ? label->text().toStdString() : std::string("no label");
    };
    const std::string badChecksums = std::to_string(kinds["wrong checksum"]);
    // A wrong checksum counts as a bad checksum; a missing checksum, a cut sentence and an
    // overlong one all count as other faults.
    const std::string otherFaults = std::to_string(kinds["missing checksum"] + kinds["cut"] + kinds["overlong"]);
    EXPECT_TRUE(WaitWithEvents([&] {
        // The sentence count is the recording's full number, damaged sentences included.
        return shown("BadChecksums") == badChecksums && shown("OtherFaults") == otherFaults &&
               shown("Sentences") == std::to_string(sentences.size());
    }, std::chrono::seconds(20)))
        << "bad checksums " << shown("BadChecksums") << " of " << badChecksums << ", other faults "
        << shown("OtherFaults") << " of " << otherFaults << ", sentences " << shown("Sentences") << " of "
        << sentences.size();
    // The talker is stopped with SIGTERM and must then exit cleanly.
    talker.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(talker.WaitForExit())) << talker.Errors();
    EXPECT_TRUE(Boxes.empty());
}

} // namespace

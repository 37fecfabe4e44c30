// Recording a session in the program's window, over a pseudo-terminal linked as COM7:
// what arrives and what the send field sends, timed and byte for byte; the port's
// events; a file that cannot be made or written; beside a capture that stays exact.
#include "app/Unit1.h"
#include "platform/core/SystemError.h"
#include "platform/gui/Application.h"
#include "session/Record.h"

#include "GuiUser.h"
#include "NamedCase.h"
#include "PaneUser.h"
#include "PseudoTerminal.h"
#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Menu texts as the pane's menu shows them, ampersand included; MenuOffers compares them to each
// action's text exactly, so a label changed in the program no longer matches.
const std::string RecordItem = "Recor&d session\u2026";
const std::string StopItem = "Stop record&ing";

// A session file as it stands: its heading and the records of its complete lines.
struct Session {
    // The first line of the file, taken as it stands, even when it is empty.
    std::string Heading;
    // Only the lines that session::ParseRecord accepted, in file order.
    std::vector<session::Record> Records;

    // Joins the bytes of every record of Kind in file order, so data the program split over many
    // lines comes back as one string that can be compared with what was sent.
    std::string Bytes(session::Kind Kind) const
    {
        std::string bytes;
        for (const session::Record& item : Records)
            if (item.Kind == Kind)
                bytes += item.Bytes;
        return bytes;
    }
    // The text of each event record in order, so a test can compare the whole sequence of events
    // at once.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const session::Record& item : Records)
            if (item.Kind == session::Kind::Event)
                events.push_back(item.Bytes);
        return events;
    }
};

// Reads the file as it is at this moment, while the program may still be writing to it.
Session ReadSession(const fs::path& File)
{
    std::string text = ReadFile(File);
    // Cuts off anything after the last newline so that a line still being written is not parsed
    // half-way; with no newline at all, npos + 1 wraps to 0 and the whole text is erased, giving
    // an empty session.
    text.erase(text.find_last_of('\n') + 1);
    std::istringstream lines(text);
    Session read;
    std::getline(lines, read.Heading);
    // A line that ParseRecord rejects is skipped rather than failing the read, so the result
    // counts only well-formed records.
    for (std::string line; std::getline(lines, line);)
        if (auto item = session::ParseRecord(line))
            read.Records.push_back(*item);
    return read;
}

// Passes when record times never go backwards and every time lies between From and To; equal times
// pass. For example, with From 10 and records at 12, 12 and 11, it fails at the third record and
// reports it "after" 12.
testing::AssertionResult InTimeOrder(const Session& Read, session::Time From, session::Time To)
{
    session::Time last = From;
    for (const session::Record& item : Read.Records) {
        if (item.At < last || item.At > To)
            return testing::AssertionFailure() << session::FormatRecord(item) << " after "
                                               << session::FormatTime(last);
        last = item.At;
    }
    return testing::AssertionSuccess();
}

std::string Heading(const std::string& Port)
{
    // TALMORIN_VERSION must expand to a string literal: it is joined at compile time to the
    // literal before it.
    return "# talmorin-terminal " TALMORIN_VERSION " session, " + Port;
}

// The main window as the program builds it; the file chooser, message boxes and the
// port dialog are answered by the test.
class SessionWindow : public testing::Test {
protected:
    // The hooks are installed before the form is built, so any box or dialog raised while the form
    // is being constructed is already answered.
    SessionWindow()
    {
        // Each message box text is kept in Boxes and answered OK; the tests assert on Boxes
        // afterwards.
        Application->MessageBoxHook = [this](const std::string& Text, const std::string&, unsigned) {
            Boxes.push_back(Text);
            return IDOK;
        };
        // Each save dialog takes the next queued name from Choices, and the dialog counts as
        // cancelled when none is queued; the name the dialog first proposed is kept in Proposed,
        // and its check option is cleared.
        Application->SaveDialogHook = [this](TSaveDialog& Dialog) {
            if (Choices.empty())
                return false;
            Proposed.push_back(Dialog.FileName());
            Dialog.SetFileName(Choices.front());
            Dialog.SetChecked(false);
            Choices.pop_front();
            return true;
        };
        // Only the port dialog is handed to User; any other modal form, or a missing User, is
        // cancelled.
        Application->ModalFormHook = [this](TForm& Shown) -> TModalResult {
            auto* form = dynamic_cast<TVaConfigForm*>(&Shown);
            return form && User ? User(*form) : mrCancel;
        };
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
        // Waits until the window is on screen so that menu and key events can reach it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
    }
    ~SessionWindow() override
    {
        // The form goes first, while the hooks still point at this fixture's members, so a box
        // raised as it closes is still caught; the hooks are then cleared because they capture
        // this.
        Form.reset();
        Application->MessageBoxHook = nullptr;
        Application->SaveDialogHook = nullptr;
        Application->ModalFormHook = nullptr;
    }

    TVaTerminal& Terminal() const { return *Form->VaTerminal1; }
    fs::path Path(const std::string& Name) const { return Files.Path() / Name; }

    void OpenOn(const PseudoTerminal& Pty)
    {
        // COM7 must point at the pseudo-terminal before Open, so that the port opens the
        // pseudo-terminal's slave; a failed ASSERT here ends only this helper.
        Devices.Link("COM7", Pty.SlavePath());
        Form->VaComm1->Open();
        ASSERT_TRUE(Form->VaComm1->Active());
    }

    void Choose(const std::string& Item, const fs::path& File = {})
    {
        // With no File, nothing is queued, so any save dialog the item opens is cancelled.
        if (!File.empty())
            Choices.push_back(File.string());
        ChooseFromPaneMenu(Terminal(), QString::fromStdString(Item));
    }

    // The far side writes Data from a thread of its own while this one serves the
    // window; returns once Done holds.
    static bool Arrive(PseudoTerminal& Far, const std::string& Data, const std::function<bool()>& Done)
    {
        // The thread captures Far and Data by reference, so it is joined even when Done timed out;
        // it cannot outlive them.
        std::thread farSide([&] { Far.Send(Data); });
        const bool done = WaitWithEvents(Done, std::chrono::seconds(60));
        farSide.join();
        return done;
    }

    static bool Recorded(const fs::path& File, const std::string& Received)
    {
        // True only when all the received bytes in the file equal Received; it is false both
        // before everything has arrived and when extra bytes appear.
        return ReadSession(File).Bytes(session::Kind::Received) == Received;
    }

    bool MenuOffers(const std::string& Item)
    {
        // Returns false when no menu came up; the menu is closed again before returning, so the
        // next choice starts from a closed menu.
        QMenu* menu = OpenPaneMenu(Terminal());
        bool enabled = false;
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            enabled |= action->text().toStdString() == Item && action->isEnabled();
        if (menu)
            menu->close();
        return enabled;
    }

    // Members are built in declaration order: the directory exists before XDG_CONFIG_HOME is
    // pointed at it, and both come before the form is made in the constructor body.
    TemporaryDirectory Configuration;
    ScopedEnvironment ConfigurationHome{"XDG_CONFIG_HOME", Configuration.Path().string()};
    ScopedDeviceDirectory Devices;
    TemporaryDirectory Files;
    std::vector<std::string> Boxes;
    std::deque<std::string> Choices;
    std::vector<std::string> Proposed;
    // Answers the port dialog; left empty, the dialog is cancelled.
    std::function<TModalResult(TVaConfigForm&)> User;
    std::unique_ptr<TForm1> Form;
};

// Lines, every byte value, and a line without its end that only the quiet time ends.
TEST_F(SessionWindow, WhatArrivesIsRecordedByteForByteInTimeOrder)
{
    PseudoTerminal far;
    OpenOn(far);
    const fs::path file = Path("session.log");
    // Taken before recording starts, so InTimeOrder can require that no record is earlier.
    const session::Time started = session::Now();
    Choose(RecordItem, file);
    // When recording did not start, the first box (if any) says why.
    ASSERT_TRUE(Form->Recording().Recording()) << (Boxes.empty() ? "" : Boxes.front());
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal - recording to \"" + file.string() + "\"");

    std::string sent;
    for (int i = 0; i < 40; ++i)
        sent += "$GPZDA,1403" + std::to_string(i) + ".00,16,12,2026,00,00*00\r\n";
    for (int i = 0; i < 256; ++i)
        sent += static_cast<char>(i);
    sent += "\r\n$GPGGA,cut short";
    // Waits up to 60 s for the file's received bytes to equal sent; on timeout it reports how many
    // bytes arrived.
    ASSERT_TRUE(Arrive(far, sent, [&] { return Recorded(file, sent); }))
        << ReadSession(file).Bytes(session::Kind::Received).size() << " of " << sent.size();

    const Session read = ReadSession(file);
    // 38400 8N1 with no flow is what the port opened on; this test sets nothing.
    EXPECT_EQ(read.Heading, Heading("COM7 (" + far.SlavePath() + "), 38400 8N1, flow none"));
    EXPECT_TRUE(InTimeOrder(read, started, session::Now()));
    // The unfinished line must still be the last record of its own, so it was written without
    // waiting for a line end.
    EXPECT_EQ(read.Records.back().Bytes, "$GPGGA,cut short");
    EXPECT_TRUE(read.Events().empty());
    // gtest streams the message only on failure, so Boxes.front() is read only when Boxes is not
    // empty.
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(SessionWindow, ASentenceFromTheSendFieldIsRecordedAsSentBetweenWhatArrived)
{
    PseudoTerminal far;
    OpenOn(far);
    const fs::path file = Path("sent.log");
    Choose(RecordItem, file);
    // The first sentence is already recorded before anything is sent, so the sent record has to
    // land between two received ones.
    ASSERT_TRUE(Arrive(far, "$GPGGA,before*00\r\n", [&] { return Recorded(file, "$GPGGA,before*00\r\n"); }));

    // Key shortcuts reach the window only while it is active; the wait gives up after 10 s.
    Form->Widget()->activateWindow();
    QApplication::setActiveWindow(Form->Widget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Form->Widget(); }, 10000));
    // This shortcut is expected to open the send window, as the next assertion requires.
    QTest::keyClick(Terminal().Widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(Form->Nmea().SendWindow(), nullptr);
    QLineEdit& field = *Form->Nmea().SendWindow()->Field();
    // Typed without the leading $ or a checksum; the program adds both. The far side gets
    // "$PMTK220,1000*1F\r\n": 1 + 7 + 1 + 4 + 1 + 2 + 2 = 18 bytes.
    QTest::keyClicks(&field, "PMTK220,1000");
    QTest::keyClick(&field, Qt::Key_Return);
    std::string received;
    ASSERT_TRUE(WaitWithEvents([&] {
        // Collects what the far side has received until the whole 18-byte sentence is there.
        far.ReceiveWaiting(received, 18);
        return received.size() >= 18;
    }));
    EXPECT_EQ(received, "$PMTK220,1000*1F\r\n");
    const std::string all = "$GPGGA,before*00\r\n$GPGGA,after*00\r\n";
    ASSERT_TRUE(Arrive(far, "$GPGGA,after*00\r\n", [&] { return Recorded(file, all); }));

    const Session read = ReadSession(file);
    // Three records, received, sent and received again, with the sent one in the middle.
    ASSERT_EQ(read.Records.size(), 3u);
    EXPECT_EQ(read.Records[1].Kind, session::Kind::Sent);
    EXPECT_EQ(read.Records[1].Bytes, "$PMTK220,1000*1F\r\n");
    // No start time was taken, so the order check starts from the first record's own time.
    EXPECT_TRUE(InTimeOrder(read, read.Records.front().At, session::Now()));
}

// A far end COM7 stands for: started, it returns what makes it go away.
struct GoingAway : NamedCase {
    // Starting a far end makes COM7 exist; the returned action makes it go away. Each case keeps
    // its far end alive inside that action through a shared_ptr.
    std::function<std::function<void()>(const ScopedDeviceDirectory&)> Start;
};

class DeviceGoingAway : public SessionWindow, public testing::WithParamInterface<GoingAway> {};

TEST_P(DeviceGoingAway, IsRecordedAsGoneAndBack)
{
    // The far end is started first so that COM7 exists when the port opens.
    const auto vanish = GetParam().Start(Devices);
    Form->VaComm1->Open();
    ASSERT_TRUE(Form->VaComm1->Active());
    const fs::path file = Path("gone.log");
    Choose(RecordItem, file);
    vanish();
    const auto has = [&](const std::vector<std::string>& Events) {
        // Rereads the file for up to 60 s until its event list is exactly Events.
        return WaitWithEvents([&] { return ReadSession(file).Events() == Events; }, std::chrono::seconds(60));
    };
    ASSERT_TRUE(has({"device gone"})) << ReadFile(file);
    // Starting the same kind of far end again brings COM7 back; vanishAgain keeps it alive until
    // the test ends.
    const auto vanishAgain = GetParam().Start(Devices);
    EXPECT_TRUE(has({"device gone", "device back"})) << ReadFile(file);
    EXPECT_TRUE(InTimeOrder(ReadSession(file), ReadSession(file).Records.front().At, session::Now()));
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

INSTANTIATE_TEST_SUITE_P(
    FarEnds, DeviceGoingAway,
    testing::Values(GoingAway{{"PseudoTerminalClosed"},
                              [](const ScopedDeviceDirectory& Devices) -> std::function<void()> {
                                  // Shared, so the pseudo-terminal lives on in the returned action
                                  // after Start has returned.
                                  auto pty = std::make_shared<PseudoTerminal>();
                                  Devices.Link("COM7", pty->SlavePath());
                                  return [pty] { pty->HangUp(); };
                              }},
                    GoingAway{{"TalkerKilled"}, [](const ScopedDeviceDirectory&) -> std::function<void()> {
                                  // This case does not use Devices; WaitForDevice must succeed
                                  // before the window opens COM7, and Errors shows why it did not.
                                  auto talker = std::make_shared<TalkerProcess>(std::vector<std::string>{"--seed", "1"});
                                  EXPECT_TRUE(talker->WaitForDevice()) << talker->Errors();
                                  return [talker] {
                                      // SIGKILL cannot be caught, so the talker has no chance to
                                      // close its end; WaitForExit reaps it before the test looks
                                      // for "device gone".
                                      talker->Signal(SIGKILL);
                                      talker->WaitForExit();
                                  };
                              }}),
    CaseName());

// "COM Select" closes the port, OK tells the settings it changed, and the port opens.
TEST_F(SessionWindow, ComSelectRecordsClosedTheSettingsChosenAndOpened)
{
    PseudoTerminal far, other;
    OpenOn(far);
    Devices.Link("COM8", other.SlavePath());
    const fs::path file = Path("settings.log");
    Choose(RecordItem, file);
    const auto choose = [this](const std::string& Port, const std::string& Rate) {
        // Port and Rate are copied into User, so they stay valid for as long as User is kept after
        // choose returns.
        User = [=](TVaConfigForm& Dialog) {
            UserChooses(Dialog.COMPORTS, Port);
            UserChooses(Dialog.BAUDRATES, Rate);
            UserClicks(Dialog.Button1);
            return mrNone;
        };
        QTest::mouseClick(Form->Button1->Widget(), Qt::LeftButton);
    };
    // The rate changes from 38400 to 4800, so this first choice records "closed", the new settings
    // and then "opened".
    choose("COM7", "4800");
    // OK without a change: no settings.
    choose("COM7", "4800");
    // The port changes this time, so the settings line names the port; the first line, where only
    // the rate changed, does not name it.
    choose("COM8", "4800");
    ASSERT_TRUE(Form->VaComm1->Active()) << (Boxes.empty() ? "" : Boxes.front());
    EXPECT_EQ(ReadSession(file).Events(),
              (std::vector<std::string>{"closed", "settings 4800 8N1, flow none", "opened", "closed", "opened", "closed",
                                        "settings COM8 (" + other.SlavePath() + "), 4800 8N1, flow none", "opened"}));
}

// What cannot be recorded into is said at once; nothing is recorded, and the chooser
// proposes the name again.
TEST_F(SessionWindow, AFileThatCannotBeMadeIsReportedAndNothingIsRecorded)
{
    // A directory and a named pipe now exist; the directory "none", used by the third case, is
    // never made.
    fs::create_directory(Path("dir"));
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // The directory fails to open with EISDIR, the pipe is refused because it is not a regular
    // file, and the missing parent directory gives ENOENT.
    const std::pair<fs::path, std::string> cases[] = {
        {Path("dir"), "Cannot open the session file " + Path("dir").string() + ": " + SysErrorMessage(EISDIR)},
        {Path("fifo"), "Cannot record into " + Path("fifo").string() + ": it is not a regular file"},
        {Path("none") / "session.log",
         "Cannot open the session file " + (Path("none") / "session.log").string() + ": " + SysErrorMessage(ENOENT)},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file.string());
        // Cleared each round, so only this file's box and proposals are counted.
        Boxes.clear();
        Proposed.clear();
        Choose(RecordItem, file);
        EXPECT_EQ(Boxes, std::vector<std::string>{message});
        EXPECT_FALSE(Form->Recording().Recording());
        EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
        EXPECT_FALSE(MenuOffers(StopItem));
        // A second attempt, with "dir" queued so that it fails again; the name the chooser
        // proposes this time, Proposed[1], must be the file that failed just before.
        Choose(RecordItem, Path("dir"));
        ASSERT_EQ(Proposed.size(), 2u);
        EXPECT_EQ(Proposed[1], file.string()) << "proposed again";
    }
}

// The capture runs beside the recording and stays byte for byte; stopping the
// recording ends the file with "recording stopped".
TEST_F(SessionWindow, CaptureAndRecordingRunTogetherUntilEachIsStopped)
{
    PseudoTerminal far;
    OpenOn(far);
    const fs::path file = Path("both.log");
    const fs::path capture = Path("capture.bin");
    Choose(RecordItem, file);
    EXPECT_TRUE(MenuOffers(StopItem));
    Choose("Cap&ture to file\u2026", capture);
    ASSERT_TRUE(Terminal().Capture());
    // The capture comes first in the caption, with its byte count, and the recording after it.
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal - capturing to \"" + capture.string() +
                                   "\": 0 bytes - recording to \"" + file.string() + "\"");

    // 64 KiB: the first 256 bytes hold each byte value once, and the rest come from a generator
    // with a fixed seed, so every run sends the same data.
    std::string sent(64 * 1024, '\0');
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i < 256 ? static_cast<int>(i) : byte(random));
    // Waits on the capture's size only; the recording is checked after both have been stopped.
    ASSERT_TRUE(Arrive(far, sent, [&] { return ReadFile(capture).size() >= sent.size(); }));
    // The capture is stopped first, so "capture stopped" lands in the session file before
    // "recording stopped".
    Choose("&Stop capture");
    Choose(StopItem);
    EXPECT_FALSE(Form->Recording().Recording());
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
    EXPECT_FALSE(MenuOffers(StopItem));

    EXPECT_TRUE(ReadFile(capture) == sent) << "the capture is byte for byte";
    const Session read = ReadSession(file);
    EXPECT_TRUE(read.Bytes(session::Kind::Received) == sent);
    EXPECT_EQ(read.Events(), (std::vector<std::string>{"capture started " + capture.string(), "capture stopped",
                                                       "recording stopped"}));
    EXPECT_EQ(read.Records.back().Bytes, "recording stopped");
    // A snapshot taken after stopping: later data must reach the screen but leave the file as it
    // is.
    const std::string ended = ReadFile(file);
    ASSERT_TRUE(Arrive(far, "$GPGGA,after*00\r\n", [&] {
        return PaneScreen(Terminal()).find("$GPGGA,after*00") != std::string::npos;
    }));
    EXPECT_EQ(ReadFile(file), ended);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The capture and the recording never share a file, by any of its names: each would
// write over the other. The second is refused and the first goes on untouched.
TEST_F(SessionWindow, TheCaptureAndTheRecordingNeverShareAFile)
{
    PseudoTerminal far;
    OpenOn(far);
    const std::string captureItem = "Cap&ture to file\u2026";
    struct Sharing {
        const char* Name;
        bool RecordingFirst;
    };
    // Both orders run in the same window; each round stops what it started, so the next round
    // begins with neither running.
    for (const Sharing& sharing : {Sharing{"capture into the session file", true},
                                   Sharing{"recording into the capture file", false}}) {
        SCOPED_TRACE(sharing.Name);
        const fs::path file = Path(std::string(sharing.Name) + ".log");
        const fs::path otherName = Path(std::string(sharing.Name) + " by another name");
        Boxes.clear();
        Choose(sharing.RecordingFirst ? RecordItem : captureItem, file);
        // The second name is a symlink to the first file, made after the first writer started, so
        // the refusal has to see through links to the same file.
        fs::create_symlink(file, otherName);
        Choose(sharing.RecordingFirst ? captureItem : RecordItem, otherName);
        EXPECT_EQ(Boxes, std::vector<std::string>{sharing.RecordingFirst
                                                      ? "Cannot capture to \"" + otherName.string() +
                                                            "\": the session is being recorded into it"
                                                      : "Cannot record into " + otherName.string() +
                                                            ": the capture is written to it"});
        ASSERT_EQ(Form->Recording().Recording(), sharing.RecordingFirst);
        ASSERT_EQ(Terminal().Capture(), !sharing.RecordingFirst);

        const std::string sent = "$GPGGA,shared*00\r\n";
        ASSERT_TRUE(Arrive(far, sent, [&] {
            // A recording stores the data as records, while a capture holds the raw bytes only, so
            // the capture file must equal sent exactly.
            return sharing.RecordingFirst ? Recorded(file, sent) : ReadFile(file) == sent;
        })) << ReadFile(file);
        Choose(sharing.RecordingFirst ? StopItem : "&Stop capture");
        if (sharing.RecordingFirst)
            EXPECT_EQ(ReadSession(file).Events(), std::vector<std::string>{"recording stopped"});
        else
            EXPECT_EQ(ReadFile(file), sent);
    }
}

// A file size limit, and the signal it raises ignored, for as long as it lives: writes
// past Bytes fail as on a full disk.
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the old limits are kept, so the destructor can put them
    // back. With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
    // process.
    explicit FileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so no write can raise SIGXFSZ while the old
        // handler is back but the low limit is still in force.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // A copy would restore the old limit and handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

TEST_F(SessionWindow, AWriteThatFailsStopsTheRecordingAndIsReportedOnce)
{
    PseudoTerminal far;
    OpenOn(far);
    const fs::path file = Path("full.log");
    std::string sent;
    // 200 sentences, far more than 2048 bytes, so the limit is reached partway through.
    for (int i = 0; i < 200; ++i)
        sent += "$GPTXT,01,01,02,sentence " + std::to_string(i) + "*00\r\n";
    {
        // The limit applies to the whole process, and only for this block, while the data arrives.
        const FileSizeLimit limit(2048);
        Choose(RecordItem, file);
        ASSERT_TRUE(Form->Recording().Recording());
        ASSERT_TRUE(Arrive(far, sent, [&] {
            // Waits for the last sentence on screen as well as for a box: the display goes on
            // after the file fails.
            return PaneScreen(Terminal()).find("sentence 199*00") != std::string::npos && !Boxes.empty();
        }));
    }
    EXPECT_EQ(Boxes, std::vector<std::string>{"Cannot write the session file " + file.string() + ": " +
                                              SysErrorMessage(EFBIG)});
    EXPECT_FALSE(Form->Recording().Recording());
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
    // More data after the failure must raise no second box.
    ASSERT_TRUE(Arrive(far, "$GPGGA,after*00\r\n", [&] {
        return PaneScreen(Terminal()).find("$GPGGA,after*00") != std::string::npos;
    }));
    EXPECT_EQ(Boxes.size(), 1u);
    // The file holds no more than the limit allowed.
    EXPECT_LE(fs::file_size(file), 2048u);
}

} // namespace

// The window when its port's device goes and comes back: a pseudo-terminal linked as
// COM7, the talker killed and started again, a TCP server that restarts; the title,
// keys typed meanwhile, the context menu's switch, and a window that keeps painting
// while a TCP name connects.
#include "app/Unit1.h"
#include "platform/gui/Application.h"

#include "LoopbackSockets.h"
#include "NamedCase.h"
#include "PseudoTerminal.h"
#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"
#include "UserMouse.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Waits for Condition while the window lives: port work and Qt's events both run.
bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout = 60s)
{
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return Condition();
    }, Timeout);
}

// Lets the window run for a while: long enough for a reopen that should not come.
void RunFor(std::chrono::milliseconds Time)
{
    WaitFor([] { return false; }, Time);
}

std::size_t EntriesOf(const fs::path& Directory)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Directory))
        ++count;
    return count;
}

const std::string goneTitle = "Talmorin Terminal - COM7 \u2014 device gone";

// The main window as the program builds it. "COM Select" is answered with Cancel, so
// it opens COM7 with the stored settings.
class ReconnectingWindow : public testing::Test {
protected:
    ReconnectingWindow()
    {
        Application->MessageBoxHook = [this](const std::string& Text, const std::string&, unsigned) {
            Boxes.push_back(Text);
            return IDOK;
        };
        Application->ModalFormHook = [this](TForm&) {
            if (OnDialog)
                OnDialog();
            return mrCancel;
        };
        Application->BeepHook = [this](unsigned) { ++Beeps; };
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
    }
    ~ReconnectingWindow() override
    {
        Form.reset();
        Application->MessageBoxHook = nullptr;
        Application->ModalFormHook = nullptr;
        Application->BeepHook = nullptr;
    }

    void PressComSelect() { QTest::mouseClick(Form->Button1->Widget(), Qt::LeftButton); }
    TVaComm& Port() const { return *Form->VaComm1; }
    TVaTerminal& Terminal() const { return *Form->VaTerminal1; }
    PortKeeper::State State() const { return Form->Keeper().CurrentState(); }
    bool Reopened() const { return State() == PortKeeper::State::Open && Port().Active(); }

    // The device went: the title says so and the port has let go of it.
    bool ShowsGone() const
    {
        return Form->Caption().starts_with(goneTitle) && State() == PortKeeper::State::Gone && !Port().Active();
    }

    std::string Screen() const
    {
        std::string text;
        for (int y = Terminal().Rows() - 1; y >= 0; --y)
            for (const TVaTerminalChar& cell : Terminal().Buffer().GetLine(y))
                text += cell.Ch;
        return text;
    }

    void ChooseFromMenu(const QString& Text)
    {
        UserRightClicks(Terminal().Widget());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no context menu";
        for (QAction* action : menu->actions()) {
            if (action->text() == Text) {
                UserChoosesItem(menu, action);
                return;
            }
        }
        FAIL() << "no item " << Text.toStdString();
    }

    void TypeIntoThePane(const char* Text)
    {
        Form->Widget()->activateWindow();
        QApplication::setActiveWindow(Form->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
        Terminal().SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Terminal().Focused(); }));
        QTest::keyClicks(Terminal().Widget(), Text);
    }

    ScopedDeviceDirectory Devices;
    TemporaryDirectory Files;
    std::vector<std::string> Boxes;
    std::function<void()> OnDialog;
    int Beeps = 0;
    std::unique_ptr<TForm1> Form;
};

// A far end that COM7 stands for, which can go and come back.
class FarEnd {
public:
    virtual ~FarEnd() = default;
    // Makes COM7 stand for the far end anew.
    virtual void Start(ScopedDeviceDirectory& Devices) = 0;
    // Once the port has it open again.
    virtual void Serve() {}
    // Sends something of its own for round Round; what the pane and capture then show.
    virtual std::string Send(int Round) = 0;
    virtual void Vanish() = 0;
};

std::string Mark(int Round)
{
    return "$PTLM,ROUND," + std::to_string(Round) + "*00\r\n";
}

class PtyFarEnd : public FarEnd {
public:
    void Start(ScopedDeviceDirectory& Devices) override
    {
        FPty = std::make_unique<PseudoTerminal>();
        Devices.Link("COM7", FPty->SlavePath());
    }
    std::string Send(int Round) override
    {
        FPty->Send(Mark(Round));
        return Mark(Round);
    }
    void Vanish() override { FPty->HangUp(); }

private:
    std::unique_ptr<PseudoTerminal> FPty;
};

// The talker plays the receiver; killed, it leaves its link behind, as after a crash.
class TalkerFarEnd : public FarEnd {
public:
    void Start(ScopedDeviceDirectory&) override
    {
        FTalker = std::make_unique<TalkerProcess>(std::vector<std::string>{"--seed", "1", "--flood"});
        ASSERT_TRUE(FTalker->WaitForDevice()) << FTalker->Errors();
    }
    std::string Send(int) override { return "$GPGGA,"; }
    void Vanish() override
    {
        FTalker->Signal(SIGKILL);
        FTalker->WaitForExit();
    }

private:
    std::unique_ptr<TalkerProcess> FTalker;
};

// A server that restarts on its port.
class TcpFarEnd : public FarEnd {
public:
    void Start(ScopedDeviceDirectory& Devices) override
    {
        FServer = std::make_unique<TcpListener>("127.0.0.1", 4, FPort);
        FPort = FServer->Port();
        Devices.Link("COM7", FServer->Url());
    }
    void Serve() override { FPeer = std::make_unique<TcpConnection>(FServer->Accept()); }
    std::string Send(int Round) override
    {
        FPeer->Send(Mark(Round));
        return Mark(Round);
    }
    void Vanish() override
    {
        FPeer.reset();
        FServer.reset();
    }

private:
    std::uint16_t FPort = 0;
    std::unique_ptr<TcpListener> FServer;
    std::unique_ptr<TcpConnection> FPeer;
};

struct ComingBack : NamedCase {
    std::function<std::unique_ptr<FarEnd>()> Make;
    int Rounds;
};

class DeviceComingBack : public ReconnectingWindow, public testing::WithParamInterface<ComingBack> {};

// Each round the far end goes and comes back; what it sends afterwards reaches the
// pane and the capture, and the rounds leave no descriptor or thread behind.
TEST_P(DeviceComingBack, ReopensThePortAndThePaneAndCaptureGoOn)
{
    const auto far = GetParam().Make();
    const fs::path capture = Files.Path() / "capture.log";
    Terminal().SetCaptureFile(capture.string());
    Terminal().SetCapture(true);
    far->Start(Devices);
    PressComSelect();
    ASSERT_TRUE(Port().Active()) << (Boxes.empty() ? "" : Boxes[0]);
    far->Serve();
    std::size_t descriptors = 0, threads = 0;
    for (int round = 1; round <= GetParam().Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::size_t before = ReadFile(capture).size();
        const std::string sent = far->Send(round);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(capture).find(sent, before) != std::string::npos; }));
        ASSERT_TRUE(WaitFor([&] { return Screen().find(sent.substr(0, 7)) != std::string::npos; }));
        if (round == 2) {
            descriptors = EntriesOf("/proc/self/fd");
            threads = EntriesOf("/proc/self/task");
        }

        far->Vanish();
        ASSERT_TRUE(WaitFor([&] { return ShowsGone(); })) << Form->Caption();
        EXPECT_TRUE(Form->LinePanel1->State().DeviceGone) << "the line panel shows it while the port waits";
        EXPECT_NE(Form->Caption().find(" - capturing to \""), std::string::npos) << "the capture goes on";
        if (round == 1) {
            EXPECT_LT(CpuOverASecond(), 0.3) << "waiting for the device costs nothing";
        }

        far->Start(Devices);
        ASSERT_TRUE(WaitFor([&] { return Reopened(); }));
        EXPECT_FALSE(Form->LinePanel1->State().DeviceGone);
        EXPECT_TRUE(Form->Caption().starts_with("Talmorin Terminal - capturing to \"")) << Form->Caption();
        far->Serve();
    }
    const std::string last = far->Send(GetParam().Rounds + 1);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(capture).find(last) != std::string::npos; }));
    if (GetParam().Rounds > 2) {
        EXPECT_EQ(EntriesOf("/proc/self/fd"), descriptors);
        EXPECT_EQ(EntriesOf("/proc/self/task"), threads);
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

INSTANTIATE_TEST_SUITE_P(
    FarEnds, DeviceComingBack,
    testing::Values(ComingBack{{"PseudoTerminalLinkedAgain"}, [] { return std::make_unique<PtyFarEnd>(); }, 20},
                    ComingBack{{"TalkerKilledAndStartedAgain"}, [] { return std::make_unique<TalkerFarEnd>(); }, 2},
                    ComingBack{{"TcpServerRestarting"}, [] { return std::make_unique<TcpFarEnd>(); }, 2}),
    CaseName());

class OnAPseudoTerminal : public ReconnectingWindow {
protected:
    OnAPseudoTerminal()
    {
        Far = std::make_unique<PseudoTerminal>();
        Devices.Link("COM7", Far->SlavePath());
        Port().Open();
    }

    void LoseAndReplaceTheDevice()
    {
        Far->HangUp();
        ASSERT_TRUE(WaitFor([&] { return ShowsGone(); })) << Form->Caption();
        Far = std::make_unique<PseudoTerminal>();
        Devices.Link("COM7", Far->SlavePath());
    }

    std::unique_ptr<PseudoTerminal> Far;
};

TEST_F(OnAPseudoTerminal, AKeyTypedWhileTheDeviceIsGoneBeepsAndIsNotSent)
{
    ASSERT_TRUE(Form->ReconnectAutomatically1->Checked()) << "on at first";
    ChooseFromMenu("&Reconnect automatically");
    LoseAndReplaceTheDevice();
    TypeIntoThePane("x");
    EXPECT_EQ(Beeps, 1);
    ChooseFromMenu("&Reconnect automatically");
    ASSERT_TRUE(WaitFor([&] { return Reopened(); }));
    TypeIntoThePane("y");
    std::string received;
    EXPECT_TRUE(WaitFor([&] {
        Far->ReceiveWaiting(received, 1);
        return !received.empty();
    }));
    EXPECT_EQ(received, "y");
    EXPECT_EQ(Beeps, 1);
}

TEST_F(OnAPseudoTerminal, WithReconnectOffNothingReopensUntilItIsOnAgain)
{
    ChooseFromMenu("&Reconnect automatically");
    EXPECT_FALSE(Form->ReconnectAutomatically1->Checked());
    LoseAndReplaceTheDevice();
    RunFor(1500ms);
    EXPECT_TRUE(ShowsGone());
    ChooseFromMenu("&Reconnect automatically");
    EXPECT_TRUE(WaitFor([&] { return Reopened(); }));
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
}

// The user takes over: "COM Select" ends the wait, whatever the dialog then opens.
TEST_F(OnAPseudoTerminal, ComSelectWhileTheDeviceIsGoneEndsTheWait)
{
    Far->HangUp();
    ASSERT_TRUE(WaitFor([&] { return ShowsGone(); })) << Form->Caption();
    // The gone terminal's number is free now and may be any program's next: COM7
    // must stand for nothing when the dialog opens it.
    Devices.Link("COM7", "/dev/pts/nowhere");
    OnDialog = [this] { EXPECT_EQ(State(), PortKeeper::State::Closed); };
    PressComSelect();
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Could not open COM-Port"}));
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
    Far = std::make_unique<PseudoTerminal>();
    Devices.Link("COM7", Far->SlavePath());
    RunFor(1500ms);
    EXPECT_EQ(State(), PortKeeper::State::Closed);
}

// "Close port" ends a wait as "COM Select" does, and needs no device to close; "COM
// Select" opens the port again, and its device is waited for again when it goes.
TEST_F(OnAPseudoTerminal, ClosePortEndsTheWaitUntilComSelectOpensThePortAgain)
{
    // The device comes back while the port is closed: nothing opens it.
    const auto comeBackWhileClosed = [&] {
        Far = std::make_unique<PseudoTerminal>();
        Devices.Link("COM7", Far->SlavePath());
        RunFor(1500ms);
        EXPECT_EQ(State(), PortKeeper::State::Closed);
    };
    Far->HangUp();
    ASSERT_TRUE(WaitFor([&] { return ShowsGone(); })) << Form->Caption();
    ChooseFromMenu("&Close port");
    EXPECT_EQ(State(), PortKeeper::State::Closed);
    EXPECT_EQ(Form->Caption(), "Talmorin Terminal");
    comeBackWhileClosed();

    PressComSelect();
    ASSERT_TRUE(Port().Active()) << (Boxes.empty() ? "" : Boxes[0]);
    LoseAndReplaceTheDevice();
    ASSERT_TRUE(WaitFor([&] { return Reopened(); }));

    ChooseFromMenu("&Close port");
    EXPECT_FALSE(Port().Active());
    Far->HangUp();
    comeBackWhileClosed();
    EXPECT_TRUE(Boxes.empty());
}

// Connecting to a server that does not answer takes 3 s; the window keeps painting
// meanwhile (docs/performance.md has the longest gap between paints).
TEST_F(ReconnectingWindow, TheWindowKeepsPaintingWhileATcpNameConnects)
{
    TcpListener server("127.0.0.1", 0);
    TcpConnection filling = ConnectTo("127.0.0.1", server.Port()); // a full backlog: no answer
    Devices.Link("COM7", server.Url());
    bool opening = false;
    int paints = 0;
    Terminal().OnPainted = [&](const QRegion&) { paints += opening; };
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { Terminal().Invalidate(); });
    ticks.start(50);
    OnDialog = [&] { opening = true; };
    PressComSelect();
    opening = false;
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Could not open COM-Port"}));
    EXPECT_GE(paints, 2) << "the window painted while the port connected";
}

} // namespace

// The program's command line: what each one leads to, the port opened at the given
// settings or an exit before any window.
#include "PortWindow.h"

#include "GuiUser.h"
#include "KernelTermios.h"
#include "LoopbackSockets.h"
#include "NamedCase.h"
#include "PseudoTerminal.h"

#include <QProcess>
#include <QTest>

#include <fstream>
#include <regex>

#include <sys/ioctl.h>
#include <termios.h>

using namespace testing_support;

namespace {

// Every run starts with these remembered: what the command line does not give comes
// from here.
constexpr const char* rememberedSettings = "[Port]\nBaudrate=4800\nParity=even\nDatabits=7\nStopbits=2\n";

// The port as the window left it, and the line settings its device holds.
struct Outcome {
    // Form is the window the run left; Line is the slave side's termios from tcgetattr; Kernel
    // holds what ReadKernelTermios reports for the same descriptor, including the speed as a plain
    // number.
    const TForm1& Form;
    termios Line;
    KernelTermios Kernel;
};

// What a run left: the window, and the far side's view of the device.
using Check = std::function<void(const TForm1& Form, int SlaveFd)>;

// One parameter row: its name comes from NamedCase, and either Status is Runs and Left checks the
// window, or Status is an exit code and Says is the text to find.
struct Invocation : NamedCase {
    // "{pty}" stands for the device path of a pseudo-terminal, which COM65 also names;
    // "{dir}" for a directory of the test's own.
    std::vector<std::string> Arguments;
    // The exit status before any window; Runs for a program that goes on.
    int Status;
    // What the program says (standard error; standard output with status 0).
    const char* Says;
    // Null in the rows that exit early; only Run calls it.
    Check Left;
};

// Exit codes QProcess reports are never negative, so -1 cannot collide with a real status.
constexpr int Runs = -1;

class CommandLineCase : public PortWindow, public testing::WithParamInterface<Invocation> {
protected:
    // regex_replace substitutes every occurrence of each placeholder, e.g. "{dir}/gps%d" becomes
    // the temporary directory's path followed by "/gps%d".
    QStringList Arguments() const
    {
        QStringList arguments;
        // Taken by value so the substitutions work on a copy and leave the shared parameter row
        // untouched.
        for (std::string argument : GetParam().Arguments) {
            argument = std::regex_replace(argument, std::regex("\\{pty\\}"), Far.SlavePath());
            argument = std::regex_replace(argument, std::regex("\\{dir\\}"), Files.Path().string());
            arguments << QString::fromStdString(argument);
        }
        return arguments;
    }

    // Runs in this process: parses the arguments as the program would, starts the window, then
    // hands it to the row's check.
    void Run()
    {
        std::filesystem::create_directories(SettingsPath().parent_path());
        // The remembered settings are 4800 7E2, unlike 9600 8N1, so a check can tell a value taken
        // from the file from one given on the command line.
        std::ofstream(SettingsPath()) << rememberedSettings;
        // Linking COM65 to the pseudo-terminal makes the COM name and the device path name one
        // device, which is why the path rows expect PortNum 65.
        Devices.Link("COM65", Far.SlavePath());
        // The existing file the append row must leave intact.
        std::ofstream(Files.Path() / "old.log") << "kept\n";
        // The link's name contains "%d", so opening it only works if the path is used literally
        // and not expanded as a pattern.
        std::filesystem::create_symlink(Far.SlavePath(), Files.Path() / "gps%d");
        // The program name goes first, in the place argv[0] takes.
        const auto line = ReadCommandLine(QStringList{"talmorin-terminal"} + Arguments());
        // std::get for the error text is evaluated only when the assertion fails, that is when the
        // result is an EarlyExit.
        ASSERT_TRUE(std::holds_alternative<CommandLine>(line)) << std::get<EarlyExit>(line).Errors;
        Start(std::get<CommandLine>(line));
        GetParam().Left(*Form, Far.SlaveFd());
        // Boxes.front() is streamed only on failure, when there is at least one box.
        EXPECT_TRUE(Boxes.empty()) << Boxes.front();
        EXPECT_EQ(Errors.str(), "");
    }

    // The real program, which must end before it shows a window.
    void RunProgram() const
    {
        // Early exits are checked on the real binary, since they end the process and must print to
        // its actual streams.
        QProcess program;
        // Without a display: these end before there is an application that needs one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(display);
        program.setProcessEnvironment(environment);
        program.start(TALMORIN_TERMINAL_PROGRAM, Arguments());
        // A program still running after 60 seconds counts as one that went on to show a window.
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program goes on";
        const std::string output = program.readAllStandardOutput().toStdString();
        const std::string errors = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), GetParam().Status) << errors;
        // Status 0 means help or version text on standard output; any other status means nothing
        // on standard output and, on standard error, the prefixed message followed on a later line
        // by the usage summary.
        if (GetParam().Status == 0) {
            EXPECT_NE(output.find(GetParam().Says), std::string::npos) << output;
        } else {
            EXPECT_EQ(output, "");
            EXPECT_NE(errors.find("talmorin-terminal: " + std::string(GetParam().Says)), std::string::npos) << errors;
            EXPECT_NE(errors.find("\nUsage: talmorin-terminal [PORT] [-b RATE]"), std::string::npos) << errors;
        }
    }

    PseudoTerminal Far;
    TemporaryDirectory Files;
};

TEST_P(CommandLineCase, LeadsToWhatItSays)
{
    // Runs picks the in-process path; any real status picks the separate process.
    if (GetParam().Status == Runs)
        Run();
    else
        RunProgram();
}

// The port opens, and the device then holds Speed and what More wants.
Check OpensAt(unsigned Speed, std::function<void(const Outcome&)> More)
{
    // Speed and More are captured by value because the check runs after OpensAt has returned.
    return [=](const TForm1& Form, int SlaveFd) {
        // Events are pumped while waiting because opening can finish only after Start returns, on
        // a later pass of the event loop.
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return Form.VaComm1->Active();
        }));
        termios line{};
        ASSERT_EQ(tcgetattr(SlaveFd, &line), 0);
        const Outcome run{Form, line, ReadKernelTermios(SlaveFd)};
        // Comparing the kernel's plain number lets a rate with no termios speed constant, such as
        // 250000, be checked like any other.
        EXPECT_EQ(run.Kernel.OutputSpeed, Speed);
        More(run);
    };
}

const TVaComm& PortOf(const Outcome& Run)
{
    return *Run.Form.VaComm1;
}

// Besides the runs, the rows cover early exits: 0 for --help and --version, 2 for every bad
// argument; control characters in a value are echoed escaped as \x1B or \x07; Qt's own options
// such as "-platform offscreen" consume the next argument, while "-platform=offscreen" is not
// taken as Qt's and is read as -p with the value "latform=offscreen".
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineCase,
    testing::Values(
        Invocation{{"ComNameOpensWithTheRememberedSettings"}, {"COM65"}, Runs, "",
                   OpensAt(4800, [](const Outcome& Run) {
                       // A COM name given on the command line stays a COM name; it is not replaced
                       // by the device path it is linked to.
                       EXPECT_EQ(PortOf(Run).GetDevicePath(), "COM65");
                       // Only the port was given, so the two stop bits come from the remembered
                       // settings.
                       EXPECT_TRUE(Run.Line.c_cflag & CSTOPB);
                       // A pseudo-terminal keeps 8 bits without parity; the port has them.
                       EXPECT_EQ(PortOf(Run).Parity(), paEven);
                       EXPECT_EQ(PortOf(Run).Databits(), db7);
                   })},
        Invocation{{"LowerCaseComName"}, {"com65", "-b", "9600"}, Runs, "",
                   OpensAt(9600, [](const Outcome& Run) { EXPECT_EQ(PortOf(Run).PortNum(), 65u); })},
        Invocation{{"DevicePathAtAListedRate"}, {"{pty}", "-b", "115200"}, Runs, "",
                   OpensAt(115200, [](const Outcome& Run) {
                       // 115200 is one of the listed rates, so it maps to its own constant rather
                       // than the user rate.
                       EXPECT_EQ(PortOf(Run).Baudrate(), br115200);
                       // Only the rate was given; the two stop bits still come from the remembered
                       // settings.
                       EXPECT_TRUE(Run.Line.c_cflag & CSTOPB);
                       // The dialog shows the COM name that stands for the path.
                       EXPECT_EQ(PortOf(Run).PortNum(), 65u);
                   })},
        Invocation{{"APathWithAPerCentSign"}, {"{dir}/gps%d"}, Runs, "",
                   OpensAt(4800, [](const Outcome& Run) {
                       // The opened handle's path equals the device path as given, "%d" included.
                       EXPECT_EQ(PortOf(Run).Handle()->Path(), PortOf(Run).GetDevicePath());
                       EXPECT_TRUE(PortOf(Run).GetDevicePath().ends_with("/gps%d")) << PortOf(Run).GetDevicePath();
                   })},
        Invocation{{"AnUnlistedRateIsTheUserRate"}, {"{pty}", "--baud", "250000"}, Runs, "",
                   OpensAt(250000, [](const Outcome& Run) {
                       // 250000 is not a listed rate, so the port switches to brUser and keeps the
                       // number in UserBaudrate.
                       EXPECT_EQ(PortOf(Run).Baudrate(), brUser);
                       EXPECT_EQ(PortOf(Run).UserBaudrate(), 250000);
                   })},
        Invocation{{"LineSettingsAndXonXoff"}, {"{pty}", "-d", "8", "-p", "n", "-s", "1", "-f", "x"}, Runs, "",
                   OpensAt(4800, [](const Outcome& Run) {
                       // "-s 1" clears CSTOPB, and "-f x" sets both IXON and IXOFF on the device.
                       EXPECT_FALSE(Run.Line.c_cflag & CSTOPB);
                       EXPECT_TRUE(Run.Line.c_iflag & IXON);
                       EXPECT_TRUE(Run.Line.c_iflag & IXOFF);
                       EXPECT_EQ(PortOf(Run).Databits(), db8);
                       EXPECT_EQ(PortOf(Run).Parity(), paNone);
                   })},
        Invocation{{"LongOptionsAndHardwareFlow"},
                   {"{pty}", "--databits=5", "--parity=mark", "--stopbits", "1.5", "--flow", "h"}, Runs, "",
                   OpensAt(4800, [](const Outcome& Run) {
                       // Hardware flow sets CRTSCTS and leaves software flow off; the row mixes
                       // "--opt=value" and "--opt value" forms.
                       EXPECT_TRUE(Run.Line.c_cflag & CRTSCTS);
                       EXPECT_FALSE(Run.Line.c_iflag & (IXON | IXOFF));
                       EXPECT_EQ(PortOf(Run).Databits(), db5);
                       EXPECT_EQ(PortOf(Run).Parity(), paMark);
                       EXPECT_EQ(PortOf(Run).Stopbits(), sb15);
                   })},
        Invocation{{"CaptureFromTheStart"}, {"{pty}", "--capture", "{dir}/new.log", "--append"}, Runs, "",
                   OpensAt(4800, [](const Outcome& Run) {
                       // The capture file did not exist; with --append it is created and stays
                       // empty until data arrives.
                       EXPECT_TRUE(Run.Form.VaTerminal1->Capture());
                       EXPECT_EQ(ReadFile(Run.Form.VaTerminal1->CaptureFile()), "");
                   })},
        Invocation{{"CaptureAddsToAFile"}, {"--capture", "{dir}/old.log", "--append"}, Runs, "",
                   [](const TForm1& Form, int) {
                       // No port is given, so this check does not wait for an open and ignores the
                       // descriptor.
                       EXPECT_TRUE(Form.VaTerminal1->Capture());
                       EXPECT_TRUE(Form.VaTerminal1->CaptureAppend());
                       // Appending keeps the earlier content "kept\n" in place.
                       EXPECT_EQ(ReadFile(Form.VaTerminal1->CaptureFile()), "kept\n");
                   }},
        Invocation{{"RecordFromTheStart"}, {"{pty}", "--record", "{dir}/session.log"}, Runs, "",
                   OpensAt(4800, [](const Outcome& Run) {
                       const SessionRecording& recording = Run.Form.Recording();
                       ASSERT_TRUE(recording.Recording());
                       EXPECT_EQ(recording.File().filename(), "session.log");
                       // Made before the port opened: the heading says it was closed.
                       const std::string path = PortOf(Run).GetDevicePath();
                       // The heading, the first line of the recording, names the version, the
                       // device path, the remembered 4800 7E2 settings, flow none, and that the
                       // port was still closed when it was written.
                       EXPECT_EQ(ReadFile(recording.File()).substr(0, ReadFile(recording.File()).find('\n')),
                                 "# talmorin-terminal " TALMORIN_VERSION " session, " + path +
                                     ", 4800 7E2, flow none, port closed");
                       // A later line notes the open that followed.
                       EXPECT_NE(ReadFile(recording.File()).find(" # opened\n"), std::string::npos);
                   })},
        Invocation{{"RecordTellsTheCaptureStartedWithIt"},
                   {"{pty}", "--capture", "{dir}/raw.log", "--record", "{dir}/session.log"}, Runs, "",
                   OpensAt(4800, [](const Outcome& Run) {
                       // When capture and recording both start from the command line, the
                       // recording logs the capture's start with the capture file's path.
                       const std::string session = ReadFile(Run.Form.Recording().File());
                       EXPECT_NE(session.find(" # capture started " + Run.Form.VaTerminal1->CaptureFile() + "\n"),
                                 std::string::npos)
                           << session;
                   })},
        Invocation{{"WithoutAPortNothingOpens"}, {"-b", "9600", "-f", "x"}, Runs, "",
                   [](const TForm1& Form, int) {
                       // An Outcome with empty termios values, built only so PortOf can be used;
                       // nothing was opened to read them from.
                       const Outcome Run{Form, {}, {}};
                       EXPECT_FALSE(PortOf(Run).Active());
                       // The options given without a port still reach the port: 9600 from -b, even
                       // parity from the remembered settings and XON/XOFF from -f x.
                       EXPECT_EQ(PortOf(Run).Baudrate(), br9600);
                       EXPECT_EQ(PortOf(Run).Parity(), paEven);
                       EXPECT_TRUE(PortOf(Run).FlowControl()->XonXoffIn());
                       EXPECT_EQ(PortOf(Run).GetDevicePath(), "COM7");
                   }},
        Invocation{{"Help"}, {"--help"}, 0, "Usage: talmorin-terminal [PORT] [-b RATE]", nullptr},
        Invocation{{"Version"}, {"--version"}, 0, "talmorin-terminal " TALMORIN_VERSION "\n", nullptr},
        Invocation{{"UnknownOption"}, {"COM65", "--bogus"}, 2, "Unknown option 'bogus'", nullptr},
        Invocation{{"RateNotANumber"}, {"COM65", "-b", "fast"}, 2, "--baud wants a bit rate", nullptr},
        Invocation{{"RateZero"}, {"-b", "0"}, 2, "--baud wants a bit rate", nullptr},
        Invocation{{"RateMissing"}, {"COM65", "-b"}, 2, "Missing value after '-b'", nullptr},
        Invocation{{"FourDataBits"}, {"-d", "4"}, 2, "--databits wants 5, 6, 7 or 8, not '4'", nullptr},
        Invocation{{"UnknownParity"}, {"-p", "x"}, 2, "--parity wants n, o, e, m or s, not 'x'", nullptr},
        Invocation{{"StopBitsWithAComma"}, {"-s", "1,5"}, 2, "--stopbits wants 1, 1.5 or 2, not '1,5'", nullptr},
        Invocation{{"UnknownFlow"}, {"-f", "rts"}, 2, "--flow wants n, h or x, not 'rts'", nullptr},
        Invocation{{"TwoPorts"}, {"COM1", "COM2"}, 2, "one PORT at most, not COM1, COM2", nullptr},
        Invocation{{"ValueWithAnEscapeSequence"}, {"-p", "\x1b]0;x\a"}, 2,
                   "--parity wants n, o, e, m or s, not '\\x1B]0;x\\x07'", nullptr},
        Invocation{{"PortsWithAnEscapeSequence"}, {"\x1b[31mX", "COM2"}, 2, "one PORT at most, not \\x1B[31mX, COM2",
                   nullptr},
        Invocation{{"EmptyPort"}, {""}, 2, "an empty PORT names no port", nullptr},
        Invocation{{"AppendWithoutCapture"}, {"--append"}, 2, "--append goes with --capture", nullptr},
        Invocation{{"RecordWithoutAFile"}, {"--record="}, 2, "--record wants a file name", nullptr},
        Invocation{{"HelpAmongQtOptions"}, {"-platform", "offscreen", "-reverse", "--help"}, 0,
                   "Usage: talmorin-terminal [PORT] [-b RATE]", nullptr},
        Invocation{{"VersionAfterAStyle"}, {"-style=Fusion", "--qwindowtitle", "x", "--version"}, 0,
                   "talmorin-terminal " TALMORIN_VERSION "\n", nullptr},
        Invocation{{"BadRateAfterAQtOption"}, {"--platform", "offscreen", "-b", "0"}, 2, "--baud wants a bit rate",
                   nullptr},
        Invocation{{"QtOptionWithAnEqualsSignIsNotQts"}, {"-platform=offscreen"}, 2,
                   "--parity wants n, o, e, m or s, not 'latform=offscreen'", nullptr}),
    CaseName());

TEST_F(PortWindow, ANetworkUrlConnectsAtStart)
{
    TcpListener server;
    // The listener's URL is the only argument, so the connection must be made during start-up;
    // std::get throws if parsing ended early.
    Start(std::get<CommandLine>(ReadCommandLine({"talmorin-terminal", QString::fromStdString(server.Url())})));
    TcpConnection connection = server.Accept();
    connection.Send("$GPGGA\r\n");
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Form->VaTerminal1->Buffer().GetLine(1)[0].Ch == '$';
    }));
    EXPECT_TRUE(Boxes.empty());
}

// The dialog offers COM names: OK opens the one it shows, not the path the program
// was started with.
TEST_F(PortWindow, AfterAPathOnTheCommandLineOkOpensTheComNameChosen)
{
    // One pseudo-terminal is named by path on the command line; the other is linked as COM7 for
    // the dialog to pick.
    PseudoTerminal started, chosen;
    Devices.Link("COM7", chosen.SlavePath());
    Start(std::get<CommandLine>(ReadCommandLine({"talmorin-terminal", QString::fromStdString(started.SlavePath())})));
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Form->VaComm1->Active();
    }));
    User = [](TVaConfigForm& Dialog) {
        UserChooses(Dialog.COMPORTS, "COM7");
        UserClicks(Dialog.Button1);
        return mrNone;
    };
    PressComSelect();
    ASSERT_TRUE(Form->VaComm1->Active());
    // The port now runs on the COM7 device, not on the path the program started with.
    EXPECT_EQ(Form->VaComm1->Handle()->Path(), chosen.SlavePath());
    // The settings file is expected to hold a "DeviceName=COM%d" line.
    EXPECT_NE(ReadFile(SettingsPath()).find("DeviceName=COM%d\n"), std::string::npos);
}

// TIOCGEXCL reports whether the terminal is in exclusive mode; a failing ioctl counts as not held,
// so the wait below treats exclusive mode as a sign the program has opened the device.
bool HeldExclusively(int Fd)
{
    int exclusive = 0;
    return ioctl(Fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// The real program, with Qt's own options beside its own: it opens the port it is
// given with the settings it is given, and says once that its settings file is damaged.
TEST_F(PortWindow, TheProgramOpensThePortOnItsCommandLine)
{
    PseudoTerminal far;
    std::filesystem::create_directories(SettingsPath().parent_path());
    // An unreadable Baudrate beside a valid Stopbits, so the damage warning appears while the stop
    // bits still come from the file.
    std::ofstream(SettingsPath()) << "[Port]\nBaudrate=banana\nStopbits=2\n";
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the environment's platform removed, the "-platform offscreen" argument among the
    // program's own options is what lets it start.
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(TALMORIN_TERMINAL_PROGRAM,
                  {"-platform", "offscreen", QString::fromStdString(far.SlavePath()), "-b", "57600"});
    std::string errors;
    const bool opened = QTest::qWaitFor(
        [&] {
            // readAllStandardError returns only what arrived since the last call, so each poll
            // appends to the text gathered so far.
            errors += program.readAllStandardError().toStdString();
            return HeldExclusively(far.SlaveFd()) && ReadKernelTermios(far.SlaveFd()).OutputSpeed == 57600 &&
                   errors.find("is damaged") != std::string::npos;
        },
        30000);
    // Checked before killing: the program must still be running after opening the port.
    EXPECT_EQ(program.state(), QProcess::Running) << errors;
    program.kill();
    program.waitForFinished(30000);
    // Asserted only after kill and wait, so a failed wait does not leave the process running.
    ASSERT_TRUE(opened) << errors;
    termios line{};
    ASSERT_EQ(tcgetattr(far.SlaveFd(), &line), 0);
    EXPECT_TRUE(line.c_cflag & CSTOPB) << "from the settings file";
    // The warning must appear exactly once, naming the bad key as Port/Baudrate.
    const std::regex damaged("talmorin-terminal: the settings file .* is damaged \\(Port/Baudrate\\)[^\n]*\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(errors.begin(), errors.end(), damaged), std::sregex_iterator()), 1)
        << errors;
}

} // namespace

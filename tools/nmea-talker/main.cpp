#include "ComLink.h"
#include "Corruption.h"
#include "DeviceLine.h"
#include "EpochSource.h"
#include "Options.h"
#include "PseudoTerminalLine.h"
#include "Replay.h"
#include "SessionReplay.h"
#include "OutputQueue.h"
#include "SimulatedReceiver.h"
#include "StatusLines.h"
#include "StopSignals.h"
#include "Talker.h"
#include "TcpServerLine.h"
#include "UdpSendLine.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace talker;
using namespace std::chrono;

// The fixed start of a seeded run.
const UtcTime seededStart = sys_days{year{2024} / 6 / 1} + hours{12};

struct Plan {
    std::unique_ptr<ByteSource> Source;
    // When the line's clock reads 0; none: when the far end is first open.
    std::optional<Talker::Clock::time_point> LineStart;
};

Plan MakeUndamagedPlan(const Options& Settings, StopSignals& Stops, StatusLines& Status)
{
    const auto now = Talker::Clock::now();
    // A session starts for whoever opens the line, as its recording started when the
    // program opened the port; nothing of it is lost before.
    if (Settings.SessionFile)
        return {std::make_unique<SessionReplay>(*Settings.SessionFile, Settings.Speed, Settings.Once,
                                                [&Status](const std::string& Line) { Status.Add(Line); }, &Stops),
                std::nullopt};
    if (Settings.ReplayFile)
        return {std::make_unique<ReplayLog>(*Settings.ReplayFile, Settings.Once, &Stops), now};
    if (Settings.Seed)
        return {std::make_unique<EpochSource>(SimulatedReceiver(*Settings.Seed, seededStart, Settings.EpochsPerSecond)),
                now};
    // The first epoch at the clock's next whole second, as on a real receiver.
    const auto clock = system_clock::now();
    const auto nextSecond = ceil<seconds>(clock);
    std::random_device entropy;
    const std::uint64_t seed = (std::uint64_t{entropy()} << 32) ^ entropy();
    return {std::make_unique<EpochSource>(
                SimulatedReceiver(seed, time_point_cast<milliseconds>(nextSecond), Settings.EpochsPerSecond)),
            now + (nextSecond - clock)};
}

Plan MakePlan(const Options& Settings, StopSignals& Stops, StatusLines& Status)
{
    Plan plan = MakeUndamagedPlan(Settings, Stops, Status);
    if (Settings.Corrupt)
        plan.Source = std::make_unique<CorruptingSource>(std::move(plan.Source), *Settings.Corrupt,
                                                         DamageSeed(Settings.Seed),
                                                         [&Status](const std::string& Line) { Status.Add(Line); });
    return plan;
}

std::unique_ptr<TalkerLine> OpenLine(const Options& Settings)
{
    if (Settings.TcpListen)
        return std::make_unique<TcpServerLine>(*Settings.TcpListen);
    if (Settings.UdpSend)
        return std::make_unique<UdpSendLine>(*Settings.UdpSend);
    if (Settings.DevicePath)
        return std::make_unique<DeviceLine>(*Settings.DevicePath, Settings.Baud);
    return std::make_unique<PseudoTerminalLine>(Settings.Baud);
}

// Talks until a stop signal comes; what it has to say goes to Status.
void TalkUntilStopped(const Options& Settings, StopSignals& Stops, StatusLines& Status)
{
    // Before the line and the link, so that a bad log leaves nothing behind.
    Plan plan = MakePlan(Settings, Stops, Status);
    const std::unique_ptr<TalkerLine> line = OpenLine(Settings);
    std::optional<ComLink> link;
    if (!Settings.NoLink) {
        std::stringstream notes;
        link.emplace(Settings.ComName(), line->DevicePath(), Settings.Replace, notes);
        for (std::string note; std::getline(notes, note);)
            Status.Add(note);
    }
    Status.Add("nmea-talker: " + (link ? link->Name() + " stands for " : "talking on ") + line->DevicePath().string() +
               " (" + Description(Settings) + (link ? "" : ", no COM name") + "); Ctrl-C stops");
    const auto baud = Settings.Flood ? std::nullopt : std::optional(Settings.Baud);
    OutputQueue shown(STDOUT_FILENO);
    Talker talker(*line, *plan.Source, Stops, shown, Status.Output(), baud, plan.LineStart);
    const int signal = talker.Run();
    const std::string cleanup = link ? ", " + link->Release() : "";
    Status.Add(std::string("nmea-talker: stopped by SIG") + sigabbrev_np(signal) + cleanup);
}

// Once the stop signals are taken, standard error is written only as far as its reader
// takes it: a reader that has stopped reading must not keep a stop signal out.
int Talk(const Options& Settings)
{
    // First, so that a stop signal during the setup waits for the loop, which cleans up.
    StopSignals stops;
    std::signal(SIGPIPE, SIG_IGN);   // a closed standard output is no reason to stop
    StatusLines status(STDERR_FILENO);
    int code = 0;
    try {
        TalkUntilStopped(Settings, stops, status);
    } catch (const StopRequested& stop) {
        status.Add(std::string("nmea-talker: ") + stop.what());
    } catch (const std::exception& error) {
        status.Add(std::string("nmea-talker: ") + error.what());
        code = 1;
    }
    status.Finish();
    return code;
}

// Started with standard input, output or error closed, the talker's own descriptors
// (the signal descriptor, the pseudo-terminal) would take their numbers, and what is
// meant for standard output would go down the line.
void KeepStandardDescriptorsTaken()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDWR); // takes the lowest free number: this one
    }
}

} // namespace

int main(int argc, char** argv)
{
    KeepStandardDescriptorsTaken();
    Options settings;
    try {
        settings = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "nmea-talker: " << error.what() << "\nTry 'nmea-talker --help'.\n";
        return 2;
    }
    if (settings.Help) {
        std::cout << Usage();
        return 0;
    }
    try {
        if (settings.Check) {
            std::cout << CheckComName(settings.ComName(), settings.Replace) << '\n';
            return 0;
        }
        return Talk(settings);
    } catch (const std::exception& error) {
        std::cerr << "nmea-talker: " << error.what() << '\n';
        return 1;
    }
}

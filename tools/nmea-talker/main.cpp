#include "ComLink.h"
#include "Corruption.h"
#include "DeviceLine.h"
#include "EpochSource.h"
#include "Options.h"
#include "PseudoTerminalLine.h"
#include "Replay.h"
#include "ShownOutput.h"
#include "SimulatedReceiver.h"
#include "StopSignals.h"
#include "Talker.h"
#include "TcpServerLine.h"
#include "UdpSendLine.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace talker;
using namespace std::chrono;

// The fixed start of a seeded run.
const UtcTime seededStart = sys_days{year{2024} / 6 / 1} + hours{12};

struct Plan {
    std::unique_ptr<ByteSource> Source;
    Talker::Clock::time_point LineStart;   // when the line's clock reads 0
};

Plan MakeUndamagedPlan(const Options& Settings, StopSignals& Stops)
{
    const auto now = Talker::Clock::now();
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

Plan MakePlan(const Options& Settings, StopSignals& Stops)
{
    Plan plan = MakeUndamagedPlan(Settings, Stops);
    if (Settings.Corrupt)
        plan.Source = std::make_unique<CorruptingSource>(std::move(plan.Source), *Settings.Corrupt,
                                                         DamageSeed(Settings.Seed), std::cerr);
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

std::string Describe(const Options& Settings)
{
    std::string text = Settings.Flood ? "flooding" : std::to_string(Settings.Baud) + " baud";
    if (Settings.Corrupt)
        text += ", damaging " + std::to_string(std::lround(*Settings.Corrupt * 100)) + " % of the sentences";
    if (Settings.ReplayFile)
        return text + ", replaying " + *Settings.ReplayFile + (Settings.Seed ? ", seed " + std::to_string(*Settings.Seed) : "");
    text += ", " + std::to_string(Settings.EpochsPerSecond) + (Settings.EpochsPerSecond == 1 ? " epoch" : " epochs") +
            " a second";
    if (Settings.Seed)
        text += ", seed " + std::to_string(*Settings.Seed);
    return text;
}

int Talk(const Options& Settings)
{
    // First, so that a stop signal during the setup waits for the loop, which cleans up.
    StopSignals stops;
    std::signal(SIGPIPE, SIG_IGN);   // a closed standard output is no reason to stop

    // Before the line and the link, so that a bad log leaves nothing behind.
    Plan plan = MakePlan(Settings, stops);
    const std::unique_ptr<TalkerLine> line = OpenLine(Settings);
    std::optional<ComLink> link;
    if (!Settings.NoLink)
        link.emplace(Settings.ComName(), line->DevicePath(), Settings.Replace, std::cerr);
    std::cerr << "nmea-talker: " << (link ? link->Name() + " stands for " : "talking on ") << line->DevicePath().string()
              << " (" << Describe(Settings) << (link ? "" : ", no COM name") << "); Ctrl-C stops" << std::endl;
    const auto baud = Settings.Flood ? std::nullopt : std::optional(Settings.Baud);
    ShownOutput shown(STDOUT_FILENO);
    Talker talker(*line, *plan.Source, stops, shown, baud, plan.LineStart);
    const int signal = talker.Run();
    const std::string cleanup = link ? ", " + link->Release() : "";
    std::cerr << "nmea-talker: stopped by SIG" << sigabbrev_np(signal) << cleanup << std::endl;
    return 0;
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
    } catch (const StopRequested& stop) {
        std::cerr << "nmea-talker: " << stop.what() << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "nmea-talker: " << error.what() << '\n';
        return 1;
    }
}

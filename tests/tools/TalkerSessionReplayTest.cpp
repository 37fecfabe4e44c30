// A session log replayed by the talker on a pseudo-terminal, as the terminal program
// meets it: the received records reach the far end at their recorded spacing, scaled
// by --speed, byte for byte; what the program sent and the port's events are told.
#include "session/Record.h"

#include "NamedCase.h"
#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TerminalSide.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono;
using testing_support::ExitedCleanly;
using testing_support::TalkerProcess;
using testing_support::TerminalSide;

namespace {

struct Pace : testing_support::NamedCase {
    const char* Speed;
    // How much longer the recorded gaps are than the ones replayed.
    int Stretch;
    // How far each gap at the far end may be from the replayed one.
    milliseconds Slack;
    double SlackShare;
};

// What the far end got of one replay, and when each received record's first bytes came.
struct FarEndView {
    std::string Received;
    std::vector<steady_clock::time_point> Arrivals;
    std::string Errors;   // the talker's, once it has told LastTold
};

FarEndView Replay(const fs::path& File, const char* Speed, const std::vector<std::size_t>& Starts, std::size_t Size,
                  const std::string& LastTold)
{
    testing_support::ScopedDeviceDirectory dir;
    TalkerProcess talker({"--replay-session", File.string(), "--speed", Speed, "--once"});
    EXPECT_TRUE(talker.WaitForDevice()) << talker.Errors();
    // The session starts when the far end opens.
    TerminalSide side("COM7");
    FarEndView view;
    view.Received = side.ReadUntil(
        [&](const std::string& got) {
            const auto now = steady_clock::now();
            while (view.Arrivals.size() < Starts.size() && got.size() > Starts[view.Arrivals.size()])
                view.Arrivals.push_back(now);
            return got.size() >= Size;
        },
        seconds(20));
    EXPECT_TRUE(talker.WaitForErrors(LastTold)) << talker.Errors();
    talker.Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(talker.WaitForExit())) << talker.Errors();
    view.Errors = talker.Errors();
    return view;
}

class TalkerSessionReplay : public testing::TestWithParam<Pace> {};

TEST_P(TalkerSessionReplay, KeepsTheRecordedGapsScaledByTheSpeedAndEveryByte)
{
    const Pace& pace = GetParam();
    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes += static_cast<char>(byte);
    // When each record is to reach the far end, from the first record on.
    using session::Kind;
    const struct {
        milliseconds At;
        Kind Mark;
        std::string Bytes;
    } records[] = {
        {0ms, Kind::Event, "opened"},
        {100ms, Kind::Received, "$GPGGA,140307.00*5C\r\n"},
        {200ms, Kind::Sent, "$PMTK220,1000*1F\r\n"},
        {300ms, Kind::Received, "$GPZDA,140307.00*6B\r\n"},
        {400ms, Kind::Event, "device gone"},
        {550ms, Kind::Received, allBytes},
        {850ms, Kind::Received, "\\ at the end"},
    };
    const auto recordedStart = session::ParseTime("2026-12-16T14:03:07.412Z").value();
    const auto at = [&](milliseconds At) { return session::FormatTime(recordedStart + At * pace.Stretch); };
    std::string text = session::HeadingLine("0.2", "COM65 (/dev/ttyACM0), 4800 8N1, flow none") + "\n";
    std::vector<milliseconds> due;
    std::vector<std::size_t> starts;   // where each received record starts in what arrives
    std::string expected;
    for (const auto& r : records) {
        text += session::FormatRecord({recordedStart + r.At * pace.Stretch, r.Mark, r.Bytes}) + "\n";
        if (r.Mark == Kind::Received) {
            due.push_back(r.At);
            starts.push_back(expected.size());
            expected += r.Bytes;
        }
    }
    testing_support::TemporaryDirectory files;
    const fs::path file = files.Path() / "session.log";
    std::ofstream(file, std::ios::binary) << text;
    const std::string opened = "nmea-talker: event at " + at(0ms) + ": opened\n";
    const std::string sent = "nmea-talker: sent at " + at(200ms) + ": $PMTK220,1000*1F\\x0D\\x0A\n";
    const std::string gone = "nmea-talker: event at " + at(400ms) + ": device gone\n";

    // A machine that stalls one of the two processes for a moment (another build on
    // two cores) gets a second run; a talker that keeps the wrong spacing misses both.
    FarEndView view;
    const auto gapMisses = [&](bool Report) {
        bool missed = false;
        for (std::size_t i = 1; i < due.size() && i < view.Arrivals.size(); ++i) {
            const double gap = duration<double, std::milli>(view.Arrivals[i] - view.Arrivals[i - 1]).count();
            const double replayed = static_cast<double>((due[i] - due[i - 1]).count());
            const double slack = static_cast<double>(pace.Slack.count()) + pace.SlackShare * replayed;
            missed = missed || std::abs(gap - replayed) > slack;
            if (Report) {
                EXPECT_NEAR(gap, replayed, slack) << "between received records " << i - 1 << " and " << i;
            }
        }
        return missed;
    };
    for (int run = 1; run <= 2; ++run) {
        view = Replay(file, pace.Speed, starts, expected.size(), gone);
        ASSERT_EQ(view.Received, expected);
        ASSERT_EQ(view.Arrivals.size(), due.size());
        if (!gapMisses(run == 2))
            break;
    }
    EXPECT_LT(view.Errors.find(opened), view.Errors.find(sent)) << view.Errors;
    EXPECT_LT(view.Errors.find(sent), view.Errors.find(gone)) << view.Errors;
}

// Nothing of a session is lost to a far end that opens late: it starts then.
TEST(TalkerSessionReplayStart, WaitsForTheFarEndToOpen)
{
    testing_support::TemporaryDirectory files;
    const fs::path file = files.Path() / "session.log";
    std::ofstream(file) << "2026-12-16T14:03:07.412Z < first\n2026-12-16T14:03:07.512Z < second\n";
    testing_support::ScopedDeviceDirectory dir;
    TalkerProcess talker({"--replay-session", file.string(), "--once"});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    // Long past the first record's time: the talker has looked for the far end a few times.
    const long start = talker.Sleeps();
    ASSERT_TRUE(talker.WaitUntil([&] { return talker.Sleeps() >= start + 6; }));
    TerminalSide side("COM7");
    EXPECT_EQ(side.ReadUntil([](const std::string& got) { return got.size() >= 11; }), "firstsecond");
}

INSTANTIATE_TEST_SUITE_P(Speeds, TalkerSessionReplay,
                         testing::Values(Pace{{"AsRecorded"}, "1", 1, 20ms, 0},
                                         Pace{{"TenTimesAsFast"}, "10", 10, 0ms, 0.1}),
                         testing_support::CaseName());

} // namespace

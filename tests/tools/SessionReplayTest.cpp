// A session log as the talker replays it: each record at its time after the first,
// divided by the speed, on the line's clock; what cannot be replayed refused at once.
#include "Pacer.h"
#include "SessionReplay.h"
#include "StopSignals.h"

#include "session/Record.h"

#include "NamedCase.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <pthread.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono;
using testing_support::CaseName;
using testing_support::NamedCase;

namespace {

const std::string heading = "# talmorin-terminal 0.2 session, COM65 (/dev/ttyACM0), 4800 8N1, flow none\n";

// One call of Next: what it gives, the line's clock after it, and what it tells.
struct Step {
    std::string Piece;
    microseconds LineTime;
    std::vector<std::string> Told{};
    bool ExhaustedAfter = false;
};

struct ScheduleCase : NamedCase {
    std::string Text;
    double Speed;
    bool Once;
    std::vector<Step> Steps;
};

const std::string sentAndEvent = heading + "2026-12-16T14:03:07.000Z # opened\n"
                                           "2026-12-16T14:03:07.412Z < $GPGGA,1*00\\x0D\\x0A\n"
                                           "2026-12-16T14:03:07.950Z > $PMTK220,1000*1F\\x0D\\x0A\n"
                                           "2026-12-16T14:03:08.412Z < \\x00\\xFF\\\\\n";
const std::string opened = "nmea-talker: event at 2026-12-16T14:03:07.000Z: opened";
const std::string sent = "nmea-talker: sent at 2026-12-16T14:03:07.950Z: $PMTK220,1000*1F\\x0D\\x0A";

const ScheduleCase scheduleCases[] = {
    {{"AsRecorded"},
     sentAndEvent,
     1,
     true,
     {{"", 0us},
      {"$GPGGA,1*00\r\n", 412000us, {opened}},
      {"", 950000us},
      {std::string("\0\xFF\\", 3), 1412000us, {sent}, true}}},
    {{"TenTimesAsFast"},
     sentAndEvent,
     10,
     true,
     {{"", 0us}, {"$GPGGA,1*00\r\n", 41200us, {opened}}, {"", 95000us}, {std::string("\0\xFF\\", 3), 141200us, {sent}, true}}},
    {{"HalfAsFast"},
     sentAndEvent,
     0.5,
     true,
     {{"", 0us}, {"$GPGGA,1*00\r\n", 824000us, {opened}}, {"", 1900000us}, {std::string("\0\xFF\\", 3), 2824000us, {sent}, true}}},
    // A clock set back while recording: that record goes at once, the next at its time.
    {{"ARecordBehindTheOneBeforeGoesAtOnce"},
     heading + "2026-12-16T14:03:07.000Z < A\r\n\r\n2026-12-16T14:03:08.000Z < B\r\n2026-12-16T14:03:07.500Z < C\r\n"
               "2026-12-16T14:03:08.500Z < D\r\n",
     1,
     true,
     {{"A", 0us}, {"B", 1000000us}, {"C", 1000000us}, {"D", 1500000us, {}, true}}},
    // Each pass starts at the latest time of the one before, an event's too.
    {{"OverAndOver"},
     heading + "2026-12-16T14:03:07.000Z < A\n2026-12-16T14:03:07.300Z < B\n2026-12-16T14:03:07.500Z # closed\n",
     1,
     false,
     {{"A", 0us},
      {"B", 300000us},
      {"", 500000us},
      {"A", 500000us, {"nmea-talker: event at 2026-12-16T14:03:07.500Z: closed"}},
      {"B", 800000us},
      {"", 1000000us},
      {"A", 1000000us, {"nmea-talker: event at 2026-12-16T14:03:07.500Z: closed"}}}},
    // The last record told, not only met, before the talker goes quiet.
    {{"OnceEndingWithASentRecord"},
     heading + "2026-12-16T14:03:07.000Z < A\n2026-12-16T14:03:07.200Z > B\n",
     1,
     true,
     {{"A", 0us}, {"", 200000us}, {"", 200000us, {"nmea-talker: sent at 2026-12-16T14:03:07.200Z: B"}, true}}},
};

class SessionFiles {
protected:
    fs::path Write(const std::string& Text)
    {
        const fs::path file = FDirectory.Path() / "session.log";
        std::ofstream(file, std::ios::binary) << Text;
        return file;
    }
    fs::path Directory() const { return FDirectory.Path(); }

    // Why the session cannot be replayed, or empty when it can.
    static std::string Refusal(const fs::path& File)
    {
        try {
            talker::SessionReplay replay(File, 1, false, nullptr);
            return {};
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

private:
    testing_support::TemporaryDirectory FDirectory;
};

class TalkerSessionSchedule : public testing::TestWithParam<ScheduleCase>, protected SessionFiles {};

TEST_P(TalkerSessionSchedule, LeavesTheLineIdleUntilEachRecordIsDue)
{
    const ScheduleCase& c = GetParam();
    std::vector<std::string> told;
    talker::SessionReplay replay(Write(c.Text), c.Speed, c.Once, [&](const std::string& Line) { told.push_back(Line); });
    // The bytes take no line time here: the clock moves with the schedule alone.
    talker::Pacer line(38400);
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = c.Steps[i];
        ASSERT_FALSE(replay.Exhausted());
        told.clear();
        EXPECT_EQ(replay.Next(&line), step.Piece);
        EXPECT_EQ(duration_cast<microseconds>(line.LineTime()), step.LineTime);
        EXPECT_EQ(told, step.Told);
        EXPECT_EQ(replay.Exhausted(), step.ExhaustedAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, TalkerSessionSchedule, testing::ValuesIn(scheduleCases), CaseName());

struct BadSession : NamedCase {
    std::string Text;
    std::string Complaint;   // after the file's name
};

const BadSession badSessions[] = {
    {{"NoTime"}, "2026-12-16T14:03:07.000Z < A\nhello\n", ", line 2: a line that starts with neither a time nor '#'"},
    {{"NoSuchDay"}, heading + "2026-02-30T14:03:07.000Z < A\n", ", line 2: a line that starts with neither a time nor '#'"},
    {{"UnknownMark"},
     heading + "\n2026-12-16T14:03:07.000Z < A\n2026-12-16T14:03:07.100Z ? B\n",
     ", line 4: '?' after the time instead of '<', '>' or '#'"},
    {{"NoSpaceAfterTheMark"}, "2026-12-16T14:03:07.000Z <A\n", ", line 1: no space after the record's mark"},
    {{"BadEscape"}, "2026-12-16T14:03:07.000Z < A\n2026-12-16T14:03:07.100Z < \\q\n",
     ", line 2: a backslash that starts neither \\xNN nor \\\\ at column 1"},
    {{"ByteOutsidePrintableAscii"}, "2026-12-16T14:03:07.000Z < A\tB\n",
     ", line 1: a byte outside printable ASCII at column 2"},
    {{"LaterLineBadAfterManyGoodOnes"},
     [] {
         std::string text = heading;
         for (int i = 0; i < 1000; ++i)
             text += "2026-12-16T14:03:07.000Z < $GPGGA,1*00\\x0D\\x0A\n";
         return text + "2026-12-16T14:03:07.000Z\n";
     }(),
     ", line 1002: no '<', '>' or '#' after the time"},
    // Read whole, a line without end would take as much memory as the file.
    {{"LineLongerThanAnySession"},
     heading + "# " + std::string(talker::SessionRecords::MostLineBytes, 'x') + "\n2026-12-16T14:03:07.000Z < A\n",
     ", line 2: longer than 1048576 bytes, which no session's lines are"},
    {{"Empty"}, "", " holds no received records ('<') to replay"},
    {{"SentAndEventsOnly"}, heading + "2026-12-16T14:03:07.000Z # opened\n2026-12-16T14:03:07.950Z > $PMTK220\n",
     " holds no received records ('<') to replay"},
    // Nothing to send, ever: such a session would keep the talker busy for nothing.
    {{"ReceivedRecordsWithoutBytes"}, heading + "2026-12-16T14:03:07.000Z <\n2026-12-16T14:03:07.000Z # opened\n",
     " holds no received records ('<') to replay"},
};

class TalkerSessionSpans : public testing::Test, protected SessionFiles {};

// Ten thousand years a pass, replayed as fast as the line goes: the passes add up to
// more than a count of milliseconds holds, and the records still come, in order.
TEST_F(TalkerSessionSpans, AddUpWithoutOverflowing)
{
    talker::SessionReplay replay(Write("0000-01-01T00:00:00.000Z < a\n9999-12-31T23:59:59.999Z < b\n"), 1e300, false,
                                 nullptr);
    talker::Pacer line(38400);
    const auto pass = duration_cast<milliseconds>(
        session::ParseTime("9999-12-31T23:59:59.999Z").value() - session::ParseTime("0000-01-01T00:00:00.000Z").value());
    const std::int64_t passes = milliseconds::max() / pass + 2;
    for (std::int64_t i = 0; i < passes; ++i) {
        ASSERT_EQ(replay.Next(&line), "a");
        ASSERT_EQ(replay.Next(&line), "b");
    }
}

class TalkerBadSessions : public testing::TestWithParam<BadSession>, protected SessionFiles {};

TEST_P(TalkerBadSessions, AreRefusedBeforeAnythingIsSentNamingTheLine)
{
    const fs::path file = Write(GetParam().Text);
    EXPECT_EQ(Refusal(file), file.string() + GetParam().Complaint);
}

INSTANTIATE_TEST_SUITE_P(Sessions, TalkerBadSessions, testing::ValuesIn(badSessions), CaseName());

class TalkerSessionSources : public testing::Test, protected SessionFiles {};

// Read twice, checked and then sent: a pipe, which could be read once, or a
// directory is refused; a pipe without a writer must not hold the talker up either.
TEST_F(TalkerSessionSources, OnlyARegularFileIsTaken)
{
    const fs::path pipe = Directory() / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& source : {pipe, Directory()})
        EXPECT_EQ(Refusal(source), "cannot replay " + source.string() +
                                       ": not a regular file (a session is read twice: checked, then sent)");
    const fs::path missing = Directory() / "missing.log";
    EXPECT_EQ(Refusal(missing), "cannot read " + missing.string() + ": No such file or directory");
}

// A long session takes a while to check: a stop signal ends that too.
TEST_F(TalkerSessionSources, AreCheckedUntilAStopSignalComes)
{
    std::string text = heading;
    for (int i = 0; i < 5000; ++i)
        text += "2026-12-16T14:03:07.000Z < $GPGGA,1*00\\x0D\\x0A\n";
    const fs::path file = Write(text);
    talker::StopSignals stops;   // blocks the stop signals in this thread
    pthread_kill(pthread_self(), SIGTERM);
    try {
        talker::SessionReplay replay(file, 1, false, nullptr, &stops);
        ADD_FAILURE() << "the stop signal was not seen";
    } catch (const talker::StopRequested& stop) {
        EXPECT_EQ(stop.Signal(), SIGTERM);
    }
}

} // namespace

/*
 * Checks talker::ParseOptions against command lines it must accept, each compared with the Options
 * it should yield. It also checks lines it must refuse, each by the UsageError text thrown. Then
 * it checks the one-line Description that each set of options is given.
 */
#include "Options.h"

#include <gtest/gtest.h>

using talker::Options;

namespace {

// Ties the listed members into a tuple so two Options compare member by member; a member left out
// here goes unchecked by AreRead.
auto Comparable(const Options& o)
{
    return std::tie(o.DevicePath, o.TcpListen, o.UdpSend, o.ComNumber, o.Baud, o.EpochsPerSecond, o.Seed, o.ReplayFile,
                    o.SessionFile, o.Speed, o.Corrupt, o.Flood, o.Once, o.Replace, o.NoLink, o.Check, o.Help);
}

struct Good {
    std::vector<std::string> Arguments;
    Options Expected;
};

// Starts from default Options and applies one change, so each case names only what differs from
// the defaults.
Options With(const std::function<void(Options&)>& Change)
{
    Options options;
    Change(options);
    return options;
}

class TalkerGoodCommandLines : public testing::TestWithParam<Good> {};

TEST_P(TalkerGoodCommandLines, AreRead)
{
    EXPECT_EQ(Comparable(talker::ParseOptions(GetParam().Arguments)), Comparable(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Options, TalkerGoodCommandLines,
    testing::Values(Good{{}, Options{}},
                    Good{{"--com", "12", "--baud=4800", "--rate", "5", "--seed", "18446744073709551615"},
                         With([](Options& o) { o.ComNumber = 12; o.Baud = 4800; o.EpochsPerSecond = 5; o.Seed = UINT64_MAX; })},
                    Good{{"--com=com3", "--device", "/dev/ttyUSB0", "--flood"},
                         With([](Options& o) { o.ComNumber = 3; o.DevicePath = "/dev/ttyUSB0"; o.Flood = true; })},
                    Good{{"--replay", "/tmp/a.log", "--baud", "115200"},
                         With([](Options& o) { o.ReplayFile = "/tmp/a.log"; o.Baud = 115200; })},
                    Good{{"--once", "--replay", "/tmp/a.log"},
                         With([](Options& o) { o.ReplayFile = "/tmp/a.log"; o.Once = true; })},
                    Good{{"--com", "4", "--replace"}, With([](Options& o) { o.ComNumber = 4; o.Replace = true; })},
                    Good{{"--check", "--com=COM9"}, With([](Options& o) { o.Check = true; o.ComNumber = 9; })},
                    Good{{"--device", "/dev/ttyUSB0", "--no-link"},
                         With([](Options& o) { o.DevicePath = "/dev/ttyUSB0"; o.NoLink = true; })},
                    Good{{"--tcp-listen", "0", "--seed", "2"},
                         With([](Options& o) { o.TcpListen = {"127.0.0.1", 0}; o.Seed = 2; })},
                    Good{{"--tcp-listen=[::]:10110"}, With([](Options& o) { o.TcpListen = {"::", 10110}; })},
                    Good{{"--tcp-listen", ":2000"}, With([](Options& o) { o.TcpListen = {"", 2000}; })},
                    Good{{"--udp-send", "192.168.1.255:10110", "--replay", "/tmp/a.log"},
                         With([](Options& o) { o.UdpSend = {"192.168.1.255", 10110}; o.ReplayFile = "/tmp/a.log"; })},
                    Good{{"--corrupt", "0.25"}, With([](Options& o) { o.Corrupt = 0.25; })},
                    Good{{"--replay", "/tmp/a.log", "--corrupt=1", "--seed", "3"},
                         With([](Options& o) { o.ReplayFile = "/tmp/a.log"; o.Corrupt = 1; o.Seed = 3; })},
                    Good{{"--replay-session", "/tmp/s.log"}, With([](Options& o) { o.SessionFile = "/tmp/s.log"; })},
                    Good{{"--replay-session=/tmp/s.log", "--speed", "10", "--once", "--baud", "4800", "--com", "3"},
                         With([](Options& o) {
                             // A session replay takes --speed, --once, --baud and --com together.
                             o.SessionFile = "/tmp/s.log"; o.Speed = 10; o.Once = true; o.Baud = 4800; o.ComNumber = 3;
                         })},
                    Good{{"--replay-session", "/tmp/s.log", "--speed=0.25", "--tcp-listen", "0"},
                         With([](Options& o) { o.SessionFile = "/tmp/s.log"; o.Speed = 0.25; o.TcpListen = {"127.0.0.1", 0}; })},
                    Good{{"--replay-session", "/tmp/s.log", "--speed", "1e3", "--udp-send", "127.0.0.1:10110"},
                         With([](Options& o) { o.SessionFile = "/tmp/s.log"; o.Speed = 1000; o.UdpSend = {"127.0.0.1", 10110}; })},
                    Good{{"--replay-session", "/tmp/s.log", "--device", "/dev/ttyUSB0", "--corrupt", "0.5", "--seed", "4"},
                         With([](Options& o) {
                             // With --corrupt, a session replay accepts --seed, which it refuses
                             // when given alone.
                             o.SessionFile = "/tmp/s.log"; o.DevicePath = "/dev/ttyUSB0"; o.Corrupt = 0.5; o.Seed = 4;
                         })},
                    Good{{"-h"}, With([](Options& o) { o.Help = true; })}));

TEST(TalkerGoodCommandLines, DefaultsAreCom7At38400BaudOneEpochASecond)
{
    // An empty command line gives COM7, 38400 baud and one epoch a second, with no device, network
    // target, seed, replay file or flooding.
    const Options defaults = talker::ParseOptions({});
    EXPECT_EQ(defaults.ComName(), "COM7");
    EXPECT_EQ(defaults.Baud, 38400u);
    EXPECT_EQ(defaults.EpochsPerSecond, 1);
    EXPECT_FALSE(defaults.DevicePath || defaults.TcpListen || defaults.UdpSend || defaults.Seed || defaults.ReplayFile ||
                 defaults.Flood);
}

struct Bad {
    std::vector<std::string> Arguments;
    std::string Complaint;
};

class TalkerBadCommandLines : public testing::TestWithParam<Bad> {};

TEST_P(TalkerBadCommandLines, AreRefusedSayingWhy)
{
    try {
        talker::ParseOptions(GetParam().Arguments);
        // Reaching here means the line was accepted.
        ADD_FAILURE() << "accepted";
    } catch (const talker::UsageError& error) {
        // The complaint need only appear somewhere in the message, so a case can name just the
        // part that matters.
        EXPECT_NE(std::string(error.what()).find(GetParam().Complaint), std::string::npos) << error.what();
    }
}

// A bare "4800" counts as an unknown option. --com refuses 0, 257 and COMX, and --rate refuses 0,
// 21 and 1.5. --replay refuses --seed and --rate, though --seed passes with --corrupt among the
// accepted lines. --no-link needs --device and refuses --com, --replace and --check. Flags such as
// --replace take no "=value". --tcp-listen refuses port 65536 and an unbracketed IPv6 address.
// Only one of --device, --tcp-listen and --udp-send may be given.
INSTANTIATE_TEST_SUITE_P(
    Options, TalkerBadCommandLines,
    testing::Values(Bad{{"--bogus"}, "unknown option '--bogus'"}, Bad{{"4800"}, "unknown option '4800'"},
                    Bad{{"--baud"}, "--baud wants a value"}, Bad{{"--baud", "1234"}, "--baud wants one of"},
                    Bad{{"--baud", "fast"}, "'fast'"}, Bad{{"--com", "0"}, "--com"}, Bad{{"--com", "257"}, "--com"},
                    Bad{{"--com", "COMX"}, "--com"}, Bad{{"--rate", "0"}, "--rate"}, Bad{{"--rate", "21"}, "--rate"},
                    Bad{{"--rate", "1.5"}, "--rate"}, Bad{{"--seed", "-1"}, "--seed"}, Bad{{"--device="}, "--device"},
                    Bad{{"--replay", "a.log", "--seed", "3"}, "not for --replay"},
                    Bad{{"--replay", "a.log", "--rate", "2"}, "not for --replay"},
                    Bad{{"--corrupt", "1.5"}, "--corrupt wants the share of sentences to damage, from 0 to 1"},
                    Bad{{"--corrupt", "-0.1"}, "not '-0.1'"}, Bad{{"--corrupt", "10%"}, "not '10%'"},
                    Bad{{"--corrupt", "nan"}, "not 'nan'"}, Bad{{"--corrupt"}, "--corrupt wants a value"},
                    Bad{{"--once"}, "--once goes with --replay or --replay-session"},
                    Bad{{"--replay-session"}, "--replay-session wants a value"},
                    Bad{{"--replay-session="}, "--replay-session wants a path"},
                    Bad{{"--speed", "2"}, "--speed goes with --replay-session"},
                    Bad{{"--replay-session", "s.log", "--replay", "a.log"}, "give one"},
                    Bad{{"--replay-session", "s.log", "--rate", "2"}, "not for --replay-session"},
                    Bad{{"--replay-session", "s.log", "--seed", "3"}, "not for --replay-session alone"},
                    Bad{{"--replay-session", "s.log", "--flood"}, "a session keeps its own timing"},
                    Bad{{"--no-link"}, "--no-link goes with --device"},
                    Bad{{"--device", "/dev/ttyUSB0", "--no-link", "--com", "3"}, "which --no-link leaves alone"},
                    Bad{{"--device", "/dev/ttyUSB0", "--no-link", "--replace"}, "which --no-link leaves alone"},
                    Bad{{"--device", "/dev/ttyUSB0", "--no-link", "--check"}, "which --no-link leaves alone"},
                    Bad{{"--replace=yes"}, "unknown option '--replace=yes'"},
                    Bad{{"--tcp-listen", "65536"}, "--tcp-listen wants PORT or ADDRESS:PORT"},
                    Bad{{"--tcp-listen", "::1:10110"}, "not '::1:10110'"}, Bad{{"--tcp-listen"}, "wants a value"},
                    Bad{{"--udp-send", "10110"}, "--udp-send wants HOST:PORT"},
                    Bad{{"--udp-send", ":10110"}, "--udp-send wants HOST:PORT"},
                    Bad{{"--udp-send", "plotter:0"}, "--udp-send wants HOST:PORT"},
                    Bad{{"--device", "/dev/ttyUSB0", "--tcp-listen", "10110"}, "give one"},
                    Bad{{"--tcp-listen", "10110", "--udp-send", "127.0.0.1:10110"}, "give one"}));

// The speed is a number above 0 that the line's clock can divide by.
TEST(TalkerBadCommandLines, RefuseASpeedThatIsNoPositiveFiniteNumber)
{
    // Each string must be refused with exactly this message, not just a part of it. The list
    // covers zero and negative zero, negatives, infinities, 1e400 (beyond double's range) and NaN.
    // It also covers words, text with a leading space, a hex prefix, a fraction or trailing
    // letters, and the empty string.
    for (const std::string speed : {"0", "-1", "-0", "", "nan", "inf", "-inf", "1e400", "fast", "10x", " 10", "0x10", "1/2"}) {
        SCOPED_TRACE(speed);
        try {
            talker::ParseOptions({"--replay-session", "s.log", "--speed", speed});
            ADD_FAILURE() << "accepted";
        } catch (const talker::UsageError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "--speed wants a number above 0 (10 for ten times as fast, 0.5 for half as fast), not '" + speed + "'");
        }
    }
}

// The ready line's account of how the talker talks; a share to damage as given, to
// four significant digits.
TEST(TalkerDescription, SaysHowItTalks)
{
    // The parts come in a fixed order: flooding or the baud rate, then the share damaged, the
    // replay file or epoch rate, the session speed and the seed.
    const struct {
        std::vector<std::string> Arguments;
        std::string Text;
    } cases[] = {
        {{}, "38400 baud, 1 epoch a second"},
        {{"--flood", "--rate", "5", "--seed", "3"}, "flooding, 5 epochs a second, seed 3"},
        {{"--replay", "/tmp/a.log", "--baud", "4800"}, "4800 baud, replaying /tmp/a.log"},
        {{"--replay", "/tmp/a.log", "--corrupt", "0.1", "--seed", "2"},
         "38400 baud, damaging 10 % of the sentences, replaying /tmp/a.log, seed 2"},
        {{"--replay-session", "/tmp/s.log"}, "38400 baud, replaying the session /tmp/s.log"},
        {{"--replay-session", "/tmp/s.log", "--speed", "2.5", "--baud", "4800"},
         "4800 baud, replaying the session /tmp/s.log, 2.5 times as fast"},
        {{"--replay-session", "/tmp/s.log", "--speed", "0.1", "--corrupt", "1", "--seed", "2"},
         "38400 baud, damaging 100 % of the sentences, replaying the session /tmp/s.log, 0.1 times as fast, seed 2"},
        {{"--corrupt", "0.004"}, "38400 baud, damaging 0.4 % of the sentences, 1 epoch a second"},
        {{"--corrupt", "0.00001"}, "38400 baud, damaging 0.001 % of the sentences, 1 epoch a second"},
        {{"--corrupt", "0.123456"}, "38400 baud, damaging 12.35 % of the sentences, 1 epoch a second"},
        {{"--corrupt", "1"}, "38400 baud, damaging 100 % of the sentences, 1 epoch a second"},
        {{"--corrupt", "0"}, "38400 baud, damaging 0 % of the sentences, 1 epoch a second"},
    };
    // E.g. 0.123456 is 12.3456 %, written to four significant digits as 12.35, and 0.00001 is
    // 0.001 %; "1 epoch" is singular, "5 epochs" plural.
    for (const auto& c : cases) {
        // Names the failing argument list in the report.
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        EXPECT_EQ(talker::Description(talker::ParseOptions(c.Arguments)), c.Text);
    }
}

} // namespace

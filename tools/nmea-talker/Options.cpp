/*
 * Reads the talker's command line into Options and describes the result. ParseOptions looks each
 * argument up first in a table of flags, then in a table of options that take a value. Their
 * setters call the Parse helpers below, and each helper checks its text and throws UsageError
 * saying what it wants. Once all arguments are read, a series of checks rejects combinations that
 * cannot go together, and the first failing check gives the message. Description writes the
 * summary for the ready line.
 */
#include "Options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>

#include "NetworkOptions.h"
#include "platform/serial/DeviceNamespace.h"

namespace talker {
namespace {

// --baud accepts only these rates, and its error message lists them in this order.
constexpr std::array<unsigned, 13> standardBauds{300,   600,   1200,  2400,   4800,   9600,  19200,
                                                   38400, 57600, 115200, 230400, 460800, 921600};
constexpr int maxComNumber = 256;
constexpr int maxEpochsPerSecond = 20;

template <typename Number>
std::optional<Number> ParseNumber(const std::string& Text)
{
    Number value{};
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // from_chars must consume the whole text: "12x" fails the end check, an empty text fails the
    // emptiness check, and a value out of the type's range fails on the error code. It takes no
    // leading '+', and for an unsigned type no '-'.
    if (error != std::errc() || end != Text.data() + Text.size() || Text.empty())
        return std::nullopt;
    return value;
}

int ParseComNumber(const std::string& Text)
{
    // Texts longer than three characters go to serial::ComNumber, and shorter ones (up to "999")
    // are read as a plain number. Either failing yields 0, which the range check then rejects,
    // just as it rejects 257.
    const int number = Text.size() > 3 ? serial::ComNumber(Text).value_or(0) : ParseNumber<int>(Text).value_or(0);
    if (number < 1 || number > maxComNumber)
        throw UsageError("--com wants a number from 1 to " + std::to_string(maxComNumber) + " (or COM7 and the like), not '" +
                         Text + "'");
    return number;
}

unsigned ParseBaud(const std::string& Text)
{
    const auto baud = ParseNumber<unsigned>(Text);
    // A number missing from the list, e.g. 14400, fails the same way as text that is not a number.
    if (!baud || std::find(standardBauds.begin(), standardBauds.end(), *baud) == standardBauds.end()) {
        std::string choices;
        for (unsigned b : standardBauds)
            choices += (choices.empty() ? "" : ", ") + std::to_string(b);
        throw UsageError("--baud wants one of " + choices + ", not '" + Text + "'");
    }
    return *baud;
}

int ParseRate(const std::string& Text)
{
    const auto rate = ParseNumber<int>(Text);
    if (!rate || *rate < 1 || *rate > maxEpochsPerSecond)
        throw UsageError("--rate wants a whole number of epochs a second from 1 to " +
                         std::to_string(maxEpochsPerSecond) + ", not '" + Text + "'");
    return *rate;
}

std::uint64_t ParseSeed(const std::string& Text)
{
    const auto seed = ParseNumber<std::uint64_t>(Text);
    if (!seed)
        throw UsageError("--seed wants a whole number, not '" + Text + "'");
    return *seed;
}

double ParseShare(const std::string& Text)
{
    // Only digits and dots reach from_chars. That keeps out "inf", "nan", signs and exponents such
    // as "1e-1", which from_chars would otherwise read. "0.1" and "1" pass, and "1.5" fails the
    // range check.
    const auto share = Text.find_first_not_of("0123456789.") == std::string::npos ? ParseNumber<double>(Text) : std::nullopt;
    if (!share || *share < 0 || *share > 1)
        throw UsageError("--corrupt wants the share of sentences to damage, from 0 to 1 (0.1 for one in ten), not '" +
                         Text + "'");
    return *share;
}

// A share as a percentage of four significant digits at most, with no trailing zeros.
std::string Percentage(double Share)
{
    const double percent = Share * 100;
    // magnitude is the power of ten of the leading digit, so the precision leaves four significant
    // digits. Share 0.004 is 0.4 %, magnitude -1, precision 4, giving "0.4000", trimmed to "0.4".
    // Share 1 gives precision 1 and "100.0", trimmed to "100". A zero share takes magnitude 0,
    // since log10 of 0 is not finite.
    const int magnitude = percent > 0 ? static_cast<int>(std::floor(std::log10(percent))) : 0;
    std::ostringstream text;
    text << std::fixed << std::setprecision(std::clamp(3 - magnitude, 0, 15)) << percent;
    std::string digits = text.str();
    // Trailing zeros are cut only after a decimal point, so the zeros of a whole number stay.
    if (digits.find('.') != std::string::npos) {
        digits.erase(digits.find_last_not_of('0') + 1);
        if (digits.back() == '.')
            digits.pop_back();
    }
    return digits;
}

double ParseSpeed(const std::string& Text)
{
    const auto speed = ParseNumber<double>(Text);
    // from_chars reads "inf" and "nan" for a double, hence the finiteness check.
    if (!speed || !std::isfinite(*speed) || *speed <= 0)
        throw UsageError("--speed wants a number above 0 (10 for ten times as fast, 0.5 for half as fast), not '" + Text +
                         "'");
    return *speed;
}

std::string NonEmpty(const std::string& Option, const std::string& Text)
{
    // "--device=" gives an empty text, which is refused here.
    if (Text.empty())
        throw UsageError(Option + " wants a path");
    return Text;
}

} // namespace

Options ParseOptions(const std::vector<std::string>& Arguments)
{
    Options options;
    // These record whether an option appeared at all. Its field otherwise keeps its default, and
    // the checks below must tell an explicit --rate 1 or --com 7 from no option.
    bool rateGiven = false;
    bool comGiven = false;
    bool speedGiven = false;
    using Setter = std::function<void(const std::string&)>;
    // Each setter parses and stores its value, so giving an option twice keeps the last value.
    const std::map<std::string, Setter> withValue{
        {"--device", [&](const std::string& v) { options.DevicePath = NonEmpty("--device", v); }},
        {"--com", [&](const std::string& v) { options.ComNumber = ParseComNumber(v); comGiven = true; }},
        {"--baud", [&](const std::string& v) { options.Baud = ParseBaud(v); }},
        {"--rate", [&](const std::string& v) { options.EpochsPerSecond = ParseRate(v); rateGiven = true; }},
        {"--seed", [&](const std::string& v) { options.Seed = ParseSeed(v); }},
        {"--replay", [&](const std::string& v) { options.ReplayFile = NonEmpty("--replay", v); }},
        {"--replay-session", [&](const std::string& v) { options.SessionFile = NonEmpty("--replay-session", v); }},
        {"--speed", [&](const std::string& v) { options.Speed = ParseSpeed(v); speedGiven = true; }},
        {"--corrupt", [&](const std::string& v) { options.Corrupt = ParseShare(v); }},
        {"--tcp-listen", [&](const std::string& v) { options.TcpListen = ParseListenAddress(v); }},
        {"--udp-send", [&](const std::string& v) { options.UdpSend = ParseSendAddress(v); }},
    };

    const std::map<std::string, bool*> flags{
        {"-h", &options.Help},
        {"--help", &options.Help},
        {"--flood", &options.Flood},
        {"--once", &options.Once},
        {"--replace", &options.Replace},
        {"--no-link", &options.NoLink},
        {"--check", &options.Check},
    };

    for (std::size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& argument = Arguments[i];
        // Flags are matched on the whole argument, so "--help=1" is not a flag. Its name "--help"
        // is then not among the options with a value, so it is refused as unknown.
        if (const auto flag = flags.find(argument); flag != flags.end()) {
            *flag->second = true;
            continue;
        }
        // The name ends at the first '=', and the value is everything after it, later '=' signs
        // included. Without '=', the next argument is the value, whatever it looks like: "--baud
        // --flood" hands "--flood" to ParseBaud.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto option = withValue.find(name);
        if (option == withValue.end())
            throw UsageError("unknown option '" + argument + "'");
        if (equals != std::string::npos) {
            option->second(argument.substr(equals + 1));
        } else {
            if (i + 1 >= Arguments.size())
                throw UsageError(name + " wants a value");
            option->second(Arguments[++i]);
        }
    }

    // Conflicts are checked only after every argument is read, so their order on the line does not
    // matter; the first failing check below gives the message.
    if (options.ReplayFile && options.SessionFile)
        throw UsageError("--replay and --replay-session each choose what to send: give one");
    // Names the replay option in use, for the messages below; it is empty when neither file is
    // given.
    const std::string replay = options.ReplayFile ? "--replay" : options.SessionFile ? "--replay-session" : "";
    if (!replay.empty() && rateGiven)
        throw UsageError("--rate is for the simulated receiver, not for " + replay);
    // A seed with a replay is allowed only when --corrupt uses it to pick the damaged sentences.
    if (!replay.empty() && options.Seed && !options.Corrupt)
        throw UsageError("--seed is for the simulated receiver and --corrupt, not for " + replay + " alone");
    if (options.SessionFile && options.Flood)
        throw UsageError("--flood sends without pacing, but a session keeps its own timing: --speed sends it faster");
    if (speedGiven && !options.SessionFile)
        throw UsageError("--speed goes with --replay-session");
    if (options.Once && !options.ReplayFile && !options.SessionFile)
        throw UsageError("--once goes with --replay or --replay-session");
    if (options.NoLink && !options.DevicePath)
        throw UsageError("--no-link goes with --device: a new pseudo-terminal is found by its COM name");
    if (options.NoLink && (comGiven || options.Replace || options.Check))
        throw UsageError("--com, --replace and --check are about the COM name, which --no-link leaves alone");
    // The has_value() results are added as integers to count the destinations chosen, of which at
    // most one may be given.
    if (int{options.DevicePath.has_value()} + options.TcpListen.has_value() + options.UdpSend.has_value() > 1)
        throw UsageError("--device, --tcp-listen and --udp-send each choose where to talk: give one");
    return options;
}

std::string Usage()
{
    return R"(Usage: nmea-talker [options]

Talks NMEA 0183 as a GNSS receiver on a moving vessel does (GGA, GSA, GSV, RMC, VTG
and ZDA each epoch), on a new pseudo-terminal that it links into the device
namespace as a COM name, for the terminal program to open. What the far end sends
is shown on standard output; nothing is answered. Ctrl-C or SIGTERM stops it and
removes the link.

Options:
  --com N          the COM name to link the device as (default 7, for COM7); a
                   stale link there (its device gone) is replaced, anything else
                   stops the talker
  --replace        take the COM name over even from a link whose device is there
                   (never from a file or a directory), and put that link back on
                   exit
  --check          say what the COM name stands for and whether the talker may
                   take it (exit status 0) or not (1), and exit
  --device PATH    talk on this serial device instead of a new pseudo-terminal
  --no-link        with --device: link no COM name, touch no links directory
  --tcp-listen [ADDRESS:]PORT
                   serve the sentences to one TCP client at a time instead, on
                   127.0.0.1 unless an ADDRESS is given (0.0.0.0 or [::] for
                   every address); port 0 takes a free one, named in the link
  --udp-send HOST:PORT
                   send the sentences as UDP datagrams to HOST (a broadcast
                   address too) instead; answers from there are shown
  --baud RATE      the line's bit rate, which paces the output at ten bits a
                   character (default 38400)
  --rate HZ        epochs a second, 1 to 20 (default 1)
  --seed N         a fixed start time and a track made from N, so that the output
                   is the same every time (default: the clock and a random track)
  --replay FILE    send the sentences of a recorded NMEA log instead, back to back
                   at the line's rate, over and over ('#' lines are left out)
  --replay-session FILE
                   replay a session log the terminal program recorded: what it
                   received ('<' records), each at its time from the first
                   record, counted from when the far end is first opened; what
                   it sent ('>') and its events ('#') are told on standard error
                   at their times ("sent at TIME: TEXT", "event at TIME: TEXT");
                   over and over as with --replay, so that a short session can
                   feed a long test, each pass from the latest time of the one
                   before
  --speed X        with --replay-session: X times as fast (10; 0.5 for half as
                   fast); default 1
  --once           with --replay or --replay-session: send it once, then stay on
                   the line, quiet
  --flood          send as fast as the line takes them, without pacing
  --corrupt SHARE  damage that share of the sentences (0 to 1; 0.1 is one in ten):
                   a wrong checksum, no checksum, a sentence cut short (its CR LF
                   too) or one longer than 82 characters, and name each damaged
                   sentence on standard error; with --seed (also with --replay)
                   the same ones every run
  -h, --help       show this help and exit

The links directory is $TALMORIN_DEVICE_DIR, else
$XDG_CONFIG_HOME/talmorin-terminal/devices (~/.config/talmorin-terminal/devices).
)";
}

std::string Description(const Options& Settings)
{
    // E.g. Baud 4800, Corrupt 0.1, rate 2 and seed 3 give "4800 baud, damaging 10 % of the
    // sentences, 2 epochs a second, seed 3".
    std::string text = Settings.Flood ? "flooding" : std::to_string(Settings.Baud) + " baud";
    if (Settings.Corrupt)
        text += ", damaging " + Percentage(*Settings.Corrupt) + " % of the sentences";
    const std::string seed = Settings.Seed ? ", seed " + std::to_string(*Settings.Seed) : "";
    // Replays return early, so the epochs-a-second part appears only for the simulated receiver;
    // the seed always comes last.
    if (Settings.ReplayFile)
        return text + ", replaying " + *Settings.ReplayFile + seed;
    if (Settings.SessionFile) {
        std::ostringstream speed;
        // Speed is left out at its default of 1; otherwise the stream's default formatting writes
        // it, e.g. 0.5 as "0.5".
        if (Settings.Speed != 1)
            speed << ", " << Settings.Speed << " times as fast";
        return text + ", replaying the session " + *Settings.SessionFile + speed.str() + seed;
    }
    text += ", " + std::to_string(Settings.EpochsPerSecond) + (Settings.EpochsPerSecond == 1 ? " epoch" : " epochs") +
            " a second";
    return text + seed;
}

} // namespace talker

/*
 * Turns the program's arguments into a CommandLine or an EarlyExit using QCommandLineParser.
 * ReadCommandLine declares the options, answers --help and --version first, and then has
 * ReadParsed read the port name, the line settings and the capture and record files. Any bad value
 * throws BadValue, which is caught and becomes status 2 with the message and the usage text on
 * standard error. Option values are lowercased before they are matched, and rejected values pass
 * through PrintableText before they are echoed.
 */
#include "CommandLine.h"

#include "platform/core/PrintableText.h"
#include "platform/serial/DeviceNamespace.h"

#include <QCommandLineParser>

#include <charconv>
#include <stdexcept>

namespace {

// This replaces Qt's first help line; Usage joins it to the rest of Qt's help.
constexpr const char* synopsis =
    "Usage: talmorin-terminal [PORT] [-b RATE] [-d 5..8] [-p n|o|e|m|s] [-s 1|1.5|2] [-f n|h|x]\n"
    "                         [--capture FILE [--append]] [--record FILE] [--version] [--help]\n\n";

// A value the options do not take; its message names the option.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    QCommandLineOption Baud{{"b", "baud"}, "Bit rate in bits per second; one the dialog does not list is its user rate.",
                            "RATE"};
    QCommandLineOption Databits{{"d", "databits"}, "Data bits: 5, 6, 7 or 8.", "5..8"};
    QCommandLineOption Parity{{"p", "parity"}, "Parity: n (none), o (odd), e (even), m (mark) or s (space).",
                              "n|o|e|m|s"};
    QCommandLineOption Stopbits{{"s", "stopbits"}, "Stop bits: 1, 1.5 or 2.", "1|1.5|2"};
    QCommandLineOption Flow{{"f", "flow"}, "Flow control: n (none), h (hardware, RTS/CTS) or x (Xon/Xoff).", "n|h|x"};
    QCommandLineOption Capture{"capture", "Capture what arrives to FILE from the start.", "FILE"};
    QCommandLineOption Append{"append", "With --capture: add to FILE, when it is there, instead of replacing it."};
    QCommandLineOption Record{"record", "Record the session (both directions, the port's events) to FILE from the start.",
                              "FILE"};
    QCommandLineOption Version{"version", "Show the program's version and exit."};
    QCommandLineOption Help{{"h", "help"}, "Show this help and exit."};
};

void Describe(QCommandLineParser& Parser, const Options& Wanted)
{
    Parser.setApplicationDescription("A serial terminal for NMEA 0183 devices.");
    Parser.addPositionalArgument("PORT",
                                 "The port to open at start: a COM name (COM65), a device path (/dev/ttyUSB0) or a "
                                 "network URL (tcp://HOST:PORT, udp://:PORT).",
                                 "[PORT]");
    Parser.addOptions({Wanted.Baud, Wanted.Databits, Wanted.Parity, Wanted.Stopbits, Wanted.Flow, Wanted.Capture,
                       Wanted.Append, Wanted.Record, Wanted.Version, Wanted.Help});
}

std::string Usage(const QCommandLineParser& Parser)
{
    // Qt's own first line names the program as it was started and calls PORT options.
    const std::string help = Parser.helpText().toStdString();
    // When the help has no newline, find returns npos and npos + 1 wraps to 0, so the whole text
    // is kept.
    return synopsis + help.substr(help.find('\n') + 1);
}

// The option's value, letter case ignored.
std::string ValueOf(const QCommandLineParser& Parser, const QCommandLineOption& Option)
{
    // For example, "E" becomes "e", so upper-case letters are accepted too.
    return Parser.value(Option).toLower().toStdString();
}

std::string Rejected(const std::string& Option, const std::string& Wants, const QString& Value)
{
    // The value goes to a terminal: an escape sequence in it must not act there.
    return "--" + Option + " wants " + Wants + ", not '" + PrintableText(Value.toStdString()) + "'";
}

void ReadRate(const QCommandLineParser& Parser, const Options& Wanted, PortSettings& Port)
{
    const std::string text = ValueOf(Parser, Wanted.Baud);
    long long number = 0;
    // Trailing text ("4800x"), an empty value or a leading '+' fails the full-length check, which
    // leaves rate empty. A clean number still goes to RateSettings, which can refuse it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const std::optional<PortSettings> rate =
        error == std::errc() && end == text.data() + text.size() ? RateSettings(number) : std::nullopt;
    if (!rate)
        throw BadValue(Rejected("baud", "a bit rate from 1 to 2147483647 bits per second, such as 4800", Parser.value(Wanted.Baud)));
    Port.Baudrate = rate->Baudrate;
    Port.UserBaudrate = rate->UserBaudrate;
}

// A parity given by its name or by the name's first letter.
std::optional<TVaParity> ParityLettered(const std::string& Text)
{
    // Text is already lowercased. The parities are tried in this order, and the first whose name
    // or first letter equals Text is returned.
    for (const TVaParity parity : {paNone, paOdd, paEven, paMark, paSpace})
        if (Text == SettingName(parity) || Text == SettingName(parity).substr(0, 1))
            return parity;
    return std::nullopt;
}

void ReadFlow(const std::string& Text, const QString& Given, PortSettings& Port)
{
    // "h" is the RTS/CTS handshake (on Linux one flag for both directions); the
    // dialog's "None" turns it off again.
    if (Text != "n" && Text != "h" && Text != "x")
        throw BadValue(Rejected("flow", "n, h or x", Given));
    // DTR is disabled for every flow choice. RTS carries the handshake only with "h", and "x"
    // turns on Xon/Xoff in both directions while "n" and "h" turn it off.
    Port.ControlDtr = dtrDisabled;
    Port.ControlRts = Text == "h" ? rtsHandshake : rtsDisabled;
    Port.XonXoffOut = Port.XonXoffIn = Text == "x";
}

void ReadLine(const QCommandLineParser& Parser, const Options& Wanted, PortSettings& Port)
{
    // Only the options that were given change Port; the others keep the values PortSettings starts
    // with.
    if (Parser.isSet(Wanted.Baud))
        ReadRate(Parser, Wanted, Port);
    if (Parser.isSet(Wanted.Databits)) {
        Port.Databits = SettingNamed<TVaDatabits>(ValueOf(Parser, Wanted.Databits));
        // "4" names db4, which the option refuses just like a name that is not known.
        if (!Port.Databits || Port.Databits == db4)
            throw BadValue(Rejected("databits", "5, 6, 7 or 8", Parser.value(Wanted.Databits)));
    }
    // Port.Parity takes the looked-up value; an empty result means the text named no parity.
    if (Parser.isSet(Wanted.Parity) && !(Port.Parity = ParityLettered(ValueOf(Parser, Wanted.Parity))))
        throw BadValue(Rejected("parity", "n, o, e, m or s", Parser.value(Wanted.Parity)));
    if (Parser.isSet(Wanted.Stopbits) && !(Port.Stopbits = SettingNamed<TVaStopbits>(ValueOf(Parser, Wanted.Stopbits))))
        throw BadValue(Rejected("stopbits", "1, 1.5 or 2", Parser.value(Wanted.Stopbits)));
    if (Parser.isSet(Wanted.Flow))
        ReadFlow(ValueOf(Parser, Wanted.Flow), Parser.value(Wanted.Flow), Port);
}

// COM65 is port 65 of the COM%d pattern; anything else is opened by its name as it is.
void ReadPortName(const std::string& Name, CommandLine& Line)
{
    if (Name.empty())
        throw BadValue("an empty PORT names no port");
    Line.PortName = Name;
    // "COM65" becomes the pattern "COM%d" with PortNum 65, and "/dev/ttyUSB0" goes through
    // LiteralDeviceName. PortName keeps the text as given in both cases.
    if (const auto number = serial::ComNumber(Name)) {
        Line.Port.DeviceName = "COM%d";
        Line.Port.PortNum = static_cast<TVaPortInt>(*number);
    } else {
        Line.Port.DeviceName = LiteralDeviceName(Name);
    }
}

CommandLine ReadParsed(const QCommandLineParser& Parser, const Options& Wanted)
{
    CommandLine line;
    const QStringList positional = Parser.positionalArguments();
    if (positional.size() > 1)
        throw BadValue("one PORT at most, not " + PrintableText(positional.join(", ").toStdString()));
    if (!positional.isEmpty())
        ReadPortName(positional.front().toStdString(), line);
    ReadLine(Parser, Wanted, line.Port);
    if (Parser.isSet(Wanted.Capture)) {
        line.CaptureFile = Parser.value(Wanted.Capture).toStdString();
        if (line.CaptureFile->empty())
            throw BadValue("--capture wants a file name");
    }
    line.CaptureAppend = Parser.isSet(Wanted.Append);
    // This is checked after --capture is read, so --append alone is refused.
    if (line.CaptureAppend && !line.CaptureFile)
        throw BadValue("--append goes with --capture");
    if (Parser.isSet(Wanted.Record)) {
        line.RecordFile = Parser.value(Wanted.Record).toStdString();
        if (line.RecordFile->empty())
            throw BadValue("--record wants a file name");
    }
    return line;
}

EarlyExit Refused(const std::string& Message, const QCommandLineParser& Parser)
{
    // Status 2, nothing on standard output, and the message followed by the usage on standard
    // error.
    return {2, "", "talmorin-terminal: " + Message + "\n" + Usage(Parser)};
}

} // namespace

std::variant<CommandLine, EarlyExit> ReadCommandLine(const QStringList& Arguments)
{
    QCommandLineParser parser;
    const Options wanted;
    Describe(parser, wanted);
    // Parse errors such as an unknown option or a missing value come before --help, so "--help
    // --bogus" is refused.
    if (!parser.parse(Arguments))
        return Refused(parser.errorText().toStdString(), parser);
    // --help wins over --version and over any bad value, because values are read only after both
    // checks.
    if (parser.isSet(wanted.Help))
        return EarlyExit{0, Usage(parser), ""};
    if (parser.isSet(wanted.Version))
        return EarlyExit{0, "talmorin-terminal " TALMORIN_VERSION "\n", ""};
    try {
        return ReadParsed(parser, wanted);
    } catch (const BadValue& error) {
        return Refused(error.what(), parser);
    }
}

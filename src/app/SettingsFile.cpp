#include "SettingsFile.h"

#include <QSettings>
#include <QStandardPaths>

#include <charconv>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* openAtStartKey = "Start/OpenPort";

template <typename Number>
std::optional<Number> NumberNamed(std::string_view Text, Number Least, Number Most)
{
    Number value{};
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value < Least || value > Most)
        return std::nullopt;
    return value;
}

std::optional<bool> BoolNamed(std::string_view Text)
{
    if (Text == "true" || Text == "false")
        return Text == "true";
    return std::nullopt;
}

QString BoolName(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Text(std::string_view Value)
{
    return QString::fromUtf8(Value.data(), static_cast<qsizetype>(Value.size()));
}

// Reads values of one file and keeps the keys of those it finds damaged.
class ValueReader {
public:
    explicit ValueReader(const QSettings& Settings) : FSettings(Settings) {}

    template <typename Value>
    std::optional<Value> Read(const char* Key, const std::function<std::optional<Value>(std::string_view)>& Named)
    {
        const QVariant stored = FSettings.value(QLatin1String(Key));
        if (!stored.isValid())
            return std::nullopt;
        // A value with an unquoted comma reads as a list: no setting is one.
        std::optional<Value> value;
        if (stored.typeId() == QMetaType::QString)
            value = Named(stored.toString().trimmed().toStdString());
        if (!value)
            Damaged.push_back(Key);
        return value;
    }

    std::vector<std::string> Damaged;

private:
    const QSettings& FSettings;
};

PortSettings ReadPort(ValueReader& Reader)
{
    PortSettings port;
    port.DeviceName = Reader.Read<std::string>("Port/DeviceName", [](std::string_view Name) {
        return Name.empty() ? std::nullopt : std::optional<std::string>(Name);
    });
    port.PortNum = Reader.Read<TVaPortInt>("Port/PortNum", [](std::string_view Number) {
        return NumberNamed<TVaPortInt>(Number, 0, INT32_MAX);
    });
    port.Baudrate = Reader.Read<TVaBaudrate>("Port/Baudrate", BaudrateNamed);
    port.UserBaudrate = Reader.Read<std::int32_t>("Port/UserBaudrate", [](std::string_view Number) {
        return NumberNamed<std::int32_t>(Number, INT32_MIN, INT32_MAX);
    });
    port.Parity = Reader.Read<TVaParity>("Port/Parity", ParityNamed);
    port.Databits = Reader.Read<TVaDatabits>("Port/Databits", DatabitsNamed);
    port.Stopbits = Reader.Read<TVaStopbits>("Port/Stopbits", StopbitsNamed);
    port.ControlDtr = Reader.Read<TVaControlDtr>("Port/ControlDtr", ControlDtrNamed);
    port.ControlRts = Reader.Read<TVaControlRts>("Port/ControlRts", ControlRtsNamed);
    port.XonXoffOut = Reader.Read<bool>("Port/XonXoffOut", BoolNamed);
    port.XonXoffIn = Reader.Read<bool>("Port/XonXoffIn", BoolNamed);
    // "user" means nothing without its rate: the stored rate stays.
    if (port.Baudrate == brUser && !port.UserBaudrate) {
        port.Baudrate.reset();
        Reader.Damaged.push_back("Port/Baudrate");
    }
    return port;
}

std::string Joined(const std::vector<std::string>& Parts)
{
    std::string joined;
    for (const std::string& part : Parts)
        joined += (joined.empty() ? "" : ", ") + part;
    return joined;
}

} // namespace

SettingsFile::SettingsFile(QString Path, std::ostream& Errors) : FErrors(Errors), FPath(std::move(Path)) {}

QString SettingsFile::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/talmorin-terminal/talmorin-terminal.ini");
}

SettingsFile::Contents SettingsFile::Read() const
{
    const QSettings settings(FPath, QSettings::IniFormat);
    ValueReader reader(settings);
    Contents contents;
    contents.Port = ReadPort(reader);
    contents.OpenAtStart = reader.Read<bool>(openAtStartKey, BoolNamed).value_or(false);
    // QSettings parses a section when a key of it is asked for: all of them, so that
    // a section of no use (garbage before the first one) still shows its damage.
    (void)settings.allKeys();
    if (settings.status() == QSettings::AccessError)
        FErrors << "talmorin-terminal: cannot read the settings file " << FPath.toStdString()
                << "; the program's own values stand in" << std::endl;
    if (settings.status() == QSettings::FormatError)
        reader.Damaged.push_back("lines that are no settings");
    if (!reader.Damaged.empty())
        FErrors << "talmorin-terminal: the settings file " << FPath.toStdString() << " is damaged ("
                << Joined(reader.Damaged) << "); the program's own values stand in for what is damaged" << std::endl;
    return contents;
}

void SettingsFile::WritePort(const PortSettings& Port)
{
    QSettings settings(FPath, QSettings::IniFormat);
    auto write = [&](const char* Key, const auto& Value, auto Name) {
        if (Value)
            settings.setValue(QLatin1String(Key), Name(*Value));
    };
    write("Port/DeviceName", Port.DeviceName, [](const std::string& Name) { return QString::fromStdString(Name); });
    write("Port/PortNum", Port.PortNum, [](TVaPortInt Number) { return QString::number(Number); });
    write("Port/Baudrate", Port.Baudrate, [](TVaBaudrate Rate) { return Text(BaudrateName(Rate)); });
    write("Port/UserBaudrate", Port.UserBaudrate, [](std::int32_t Rate) { return QString::number(Rate); });
    write("Port/Parity", Port.Parity, [](TVaParity Parity) { return Text(ParityName(Parity)); });
    write("Port/Databits", Port.Databits, [](TVaDatabits Bits) { return Text(DatabitsName(Bits)); });
    write("Port/Stopbits", Port.Stopbits, [](TVaStopbits Bits) { return Text(StopbitsName(Bits)); });
    write("Port/ControlDtr", Port.ControlDtr, [](TVaControlDtr Dtr) { return Text(ControlDtrName(Dtr)); });
    write("Port/ControlRts", Port.ControlRts, [](TVaControlRts Rts) { return Text(ControlRtsName(Rts)); });
    write("Port/XonXoffOut", Port.XonXoffOut, BoolName);
    write("Port/XonXoffIn", Port.XonXoffIn, BoolName);
    Save(settings);
}

void SettingsFile::WriteOpenAtStart(bool Value)
{
    QSettings settings(FPath, QSettings::IniFormat);
    settings.setValue(QLatin1String(openAtStartKey), BoolName(Value));
    Save(settings);
}

void SettingsFile::Save(QSettings& Settings)
{
    Settings.sync();
    if (Settings.status() == QSettings::AccessError)
        FErrors << "talmorin-terminal: cannot write the settings file " << FPath.toStdString() << std::endl;
}

/*
 * Reads and writes the program's INI settings through QSettings. ForEachKey pairs each port key
 * with its optional member, so that reading and writing walk the same list. ValueText and ValueOf
 * turn each kind of value into text and back: bools as true or false, enums through SettingName
 * and SettingNamed, numbers through std::from_chars with a range check. ValueReader collects the
 * keys whose stored text does not convert. Read reports those keys, together with access and
 * format errors, in one line each on the error stream. Each write opens the file anew, sets its
 * values and syncs.
 */
#include "SettingsFile.h"

#include <QSettings>
#include <QStandardPaths>

#include <charconv>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr const char* openAtStartKey = "Start/OpenPort";
constexpr const char* reconnectKey = "Start/Reconnect";
constexpr const char* markErrorsKey = "Pane/MarkNmeaErrors";

// Calls Visit with each key of the port's settings and the member it holds.
template <typename Settings, typename Visit>
void ForEachKey(Settings& Port, Visit&& Call)
{
    Call("Port/DeviceName", Port.DeviceName);
    Call("Port/PortNum", Port.PortNum);
    Call("Port/Baudrate", Port.Baudrate);
    Call("Port/UserBaudrate", Port.UserBaudrate);
    Call("Port/Parity", Port.Parity);
    Call("Port/Databits", Port.Databits);
    Call("Port/Stopbits", Port.Stopbits);
    Call("Port/ControlDtr", Port.ControlDtr);
    Call("Port/ControlRts", Port.ControlRts);
    Call("Port/XonXoffOut", Port.XonXoffOut);
    Call("Port/XonXoffIn", Port.XonXoffIn);
}

template <typename Number>
std::optional<Number> NumberNamed(std::string_view Text, Number Least, Number Most)
{
    Number value{};
    // The whole text must convert and lie in [Least, Most]: "12a" fails because end stops before
    // the text's end, "" and "+5" fail because from_chars accepts neither, and "-1" fails for a
    // port number whose least is 0.
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value < Least || value > Most)
        return std::nullopt;
    return value;
}

// A value as the file writes it, and back; nullopt for a text that is none.
template <typename Value>
QString ValueText(const Value& Setting)
{
    // bool is tested first; a bool that reached QString::number would be written as 1 or 0, which
    // ValueOf would refuse.
    if constexpr (std::is_same_v<Value, bool>)
        return Setting ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<Value, std::string>)
        return QString::fromStdString(Setting);
    else if constexpr (std::is_enum_v<Value>)
        return QString::fromStdString(std::string(SettingName(Setting)));
    else
        return QString::number(Setting);
}

template <typename Value>
std::optional<Value> ValueOf(std::string_view Text)
{
    if constexpr (std::is_same_v<Value, bool>)
        return Text == "true" || Text == "false" ? std::optional(Text == "true") : std::nullopt;
    else if constexpr (std::is_same_v<Value, std::string>)
        return Text.empty() ? std::nullopt : std::optional<std::string>(Text);
    else if constexpr (std::is_enum_v<Value>)
        return SettingNamed<Value>(Text);
    else if constexpr (std::is_same_v<Value, TVaPortInt>)
        return NumberNamed<TVaPortInt>(Text, 0, INT32_MAX);
    else
        return NumberNamed<Value>(Text, INT32_MIN, INT32_MAX);
}

// Reads values of one file and keeps the keys of those it finds damaged.
class ValueReader {
public:
    explicit ValueReader(const QSettings& Settings) : FSettings(Settings) {}

    template <typename Value>
    void Read(const char* Key, std::optional<Value>& Setting)
    {
        // An absent key gives an invalid QVariant: the setting is left untouched and is not
        // reported.
        const QVariant stored = FSettings.value(QLatin1String(Key));
        if (!stored.isValid())
            return;
        // A value with an unquoted comma reads as a list: no setting is one.
        if (stored.typeId() == QMetaType::QString)
            Setting = ValueOf<Value>(stored.toString().trimmed().toStdString());
        if (!Setting)
            Damaged.push_back(Key);
    }

    std::vector<std::string> Damaged;

private:
    const QSettings& FSettings;
};

PortSettings ReadPort(ValueReader& Reader)
{
    PortSettings port;
    ForEachKey(port, [&](const char* Key, auto& Setting) { Reader.Read(Key, Setting); });
    // "user" means nothing without a rate the device can take (one or more bits a
    // second): the stored rate stays.
    if (port.Baudrate == brUser && (!port.UserBaudrate || *port.UserBaudrate <= 0)) {
        if (port.UserBaudrate)
            Reader.Damaged.push_back("Port/UserBaudrate");
        port.UserBaudrate.reset();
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
    std::optional<bool> openAtStart, reconnect, markErrors;
    reader.Read(openAtStartKey, openAtStart);
    reader.Read(reconnectKey, reconnect);
    reader.Read(markErrorsKey, markErrors);
    // Absent or damaged switches keep the Contents defaults: OpenAtStart false, Reconnect true,
    // MarkErrors true.
    contents.OpenAtStart = openAtStart.value_or(contents.OpenAtStart);
    contents.Reconnect = reconnect.value_or(contents.Reconnect);
    contents.MarkErrors = markErrors.value_or(contents.MarkErrors);
    // QSettings parses a section when a key of it is asked for: all of them, so that
    // a section of no use (garbage before the first one) still shows its damage.
    (void)settings.allKeys();
    // Checked after allKeys, so the status covers every section of the file.
    if (settings.status() == QSettings::AccessError)
        FErrors << "talmorin-terminal: cannot read the settings file " << FPath.toStdString()
                << "; the program's own values stand in" << std::endl;
    // A format error is added as one more entry to the same damage line, not as a line of its own.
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
    ForEachKey(Port, [&](const char* Key, const auto& Setting) {
        // Unset members are not written; their keys keep whatever the file already holds, because
        // QSettings loads the existing file before setting values.
        if (Setting)
            settings.setValue(QLatin1String(Key), ValueText(*Setting));
    });
    Save(settings);
}

void SettingsFile::WriteOpenAtStart(bool Value)
{
    WriteSwitch(openAtStartKey, Value);
}

void SettingsFile::WriteReconnect(bool Value)
{
    WriteSwitch(reconnectKey, Value);
}

void SettingsFile::WriteMarkErrors(bool Value)
{
    WriteSwitch(markErrorsKey, Value);
}

void SettingsFile::WriteSwitch(const char* Key, bool Value)
{
    QSettings settings(FPath, QSettings::IniFormat);
    settings.setValue(QLatin1String(Key), ValueText(Value));
    Save(settings);
}

void SettingsFile::Save(QSettings& Settings)
{
    // sync writes the file to disk; only an AccessError after it is reported, and a FormatError
    // met while reloading is ignored here.
    Settings.sync();
    if (Settings.status() == QSettings::AccessError)
        FErrors << "talmorin-terminal: cannot write the settings file " << FPath.toStdString() << std::endl;
}

#include "SendHistory.h"

#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace views {
namespace {

const QString Key = QStringLiteral("SendNmea/History");

// What the field lets the user type: a line recalled from a damaged or hostile file
// must not send control bytes or escape sequences, nor show them in the pane.
bool Typeable(const QString& Line)
{
    return !Line.isEmpty() && std::all_of(Line.begin(), Line.end(), [](QChar c) { return c >= u'\x20' && c <= u'\x7E'; });
}

} // namespace

QString SendHistory::DefaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/talmorin-terminal/nmea.ini");
}

SendHistory::SendHistory(QString File) : FFile(std::move(File))
{
    for (const QString& line : QSettings(FFile, QSettings::IniFormat).value(Key).toStringList()) {
        if (Typeable(line))
            FLines.append(line);
    }
    if (FLines.size() > MaxLines)
        FLines.remove(0, FLines.size() - MaxLines);
}

void SendHistory::Add(const QString& Line)
{
    FLines.removeAll(Line);
    FLines.append(Line);
    while (FLines.size() > MaxLines)
        FLines.removeFirst();
    QSettings settings(FFile, QSettings::IniFormat);
    settings.setValue(Key, FLines);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("Cannot write the send history to \"" + FFile.toStdString() + "\"");
}

} // namespace views

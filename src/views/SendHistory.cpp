#include "SendHistory.h"

#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace views {
namespace {

const QString Key = QStringLiteral("SendNmea/History");

} // namespace

QString SendHistory::DefaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/talmorin-terminal/nmea.ini");
}

SendHistory::SendHistory(QString File) : FFile(std::move(File))
{
    FLines = QSettings(FFile, QSettings::IniFormat).value(Key).toStringList();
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

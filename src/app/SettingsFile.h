#pragma once

#include "PortSettings.h"

#include <QString>

class QSettings;

#include <ostream>

// What the program remembers between runs, in an INI file: the port and its settings
// as the dialog last confirmed them, whether the port opens at start, whether it
// reconnects by itself and whether faulty NMEA sentences are marked in the pane.
class SettingsFile {
public:
    // What goes wrong (a damaged file, one that cannot be written) is told on Errors.
    SettingsFile(QString Path, std::ostream& Errors);

    // $XDG_CONFIG_HOME/talmorin-terminal/talmorin-terminal.ini, with ~/.config in
    // place of $XDG_CONFIG_HOME when that is not set; beside the links directory.
    static QString DefaultPath();

    const QString& Path() const noexcept { return FPath; }

    struct Contents {
        PortSettings Port;
        bool OpenAtStart = false;
        bool Reconnect = true;
        bool MarkErrors = true;
    };
    // What the file holds. A missing value is left out, and so is a damaged one (not
    // of its kind, out of range); a file with any damage is reported in one line.
    Contents Read() const;

    void WritePort(const PortSettings& Settings);
    void WriteOpenAtStart(bool Value);
    void WriteReconnect(bool Value);
    void WriteMarkErrors(bool Value);

private:
    void WriteSwitch(const char* Key, bool Value);
    void Save(QSettings& Settings);

    std::ostream& FErrors;
    QString FPath;
};

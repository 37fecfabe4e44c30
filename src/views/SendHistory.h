#pragma once

#include <QString>
#include <QStringList>

namespace views {

// The lines the user has sent, oldest first, kept in an INI file across runs.
class SendHistory {
public:
    static constexpr int MaxLines = 100;

    // $XDG_CONFIG_HOME/talmorin-terminal/nmea.ini (~/.config when it is not set).
    static QString DefaultFile();

    // Reads the lines File holds, the newest MaxLines of those the field could have
    // taken (printable ASCII); none when it does not exist.
    explicit SendHistory(QString File);

    const QStringList& Lines() const { return FLines; }
    const QString& File() const { return FFile; }
    // Line becomes the newest (an equal older one goes), and the file is written.
    // Raises std::runtime_error when the file cannot be written.
    void Add(const QString& Line);

private:
    QString FFile;
    QStringList FLines;
};

} // namespace views

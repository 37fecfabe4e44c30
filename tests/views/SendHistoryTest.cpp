// The lines sent before, in their INI file.
#include "views/SendHistory.h"

#include "QtPrinters.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <filesystem>
#include <stdexcept>

using namespace views;
using testing_support::ScopedEnvironment;
using testing_support::TemporaryDirectory;

namespace {

TEST(SendHistory, LivesInTheProgramsFolderOfTheUsersConfiguration)
{
    TemporaryDirectory home;
    // XDG_CONFIG_HOME is pointed at a temporary folder and restored when the scope ends;
    // DefaultFile must lie under it.
    const ScopedEnvironment configuration("XDG_CONFIG_HOME", home.Path().string());
    EXPECT_EQ(SendHistory::DefaultFile().toStdString(), (home.Path() / "talmorin-terminal" / "nmea.ini").string());
}

TEST(SendHistory, KeepsTheLinesNewestLastWithoutRepeatsAcrossRuns)
{
    TemporaryDirectory home;
    const QString file = QString::fromStdString((home.Path() / "talmorin-terminal" / "nmea.ini").string());
    {
        SendHistory history(file);
        EXPECT_TRUE(history.Lines().isEmpty());
        // "PMTK220,1000" is added twice; the repeat moves it to the newest end instead of storing
        // it twice, giving the order checked below.
        for (const char* line : {"PMTK220,1000", "PMTK251,38400", "PMTK220,1000", "$PUBX,00"})
            history.Add(QString::fromLatin1(line));
        EXPECT_EQ(history.Lines(), (QStringList{"PMTK251,38400", "PMTK220,1000", "$PUBX,00"}));
    }
    EXPECT_TRUE(std::filesystem::exists(file.toStdString())) << "the folder is made";
    EXPECT_EQ(SendHistory(file).Lines(), (QStringList{"PMTK251,38400", "PMTK220,1000", "$PUBX,00"}));
}

TEST(SendHistory, KeepsTheNewestHundredLines)
{
    TemporaryDirectory home;
    const QString file = QString::fromStdString((home.Path() / "nmea.ini").string());
    SendHistory history(file);
    // MaxLines + 5 additions drop the five oldest, PMTK0 to PMTK4. The lines are read back through
    // a second object, so the file itself must have been trimmed.
    for (int i = 0; i < SendHistory::MaxLines + 5; ++i)
        history.Add(QStringLiteral("PMTK%1").arg(i));
    const QStringList lines = SendHistory(file).Lines();
    ASSERT_EQ(lines.size(), SendHistory::MaxLines);
    EXPECT_EQ(lines.front(), "PMTK5");
    EXPECT_EQ(lines.back(), QStringLiteral("PMTK%1").arg(SendHistory::MaxLines + 4));
}

TEST(SendHistory, RecallsOnlyTheNewestHundredLinesOfAFileThatTheFieldCouldHaveTaken)
{
    TemporaryDirectory home;
    const QString file = QString::fromStdString((home.Path() / "nmea.ini").string());
    QStringList stored;
    for (int i = 0; i < 3 * SendHistory::MaxLines; ++i)
        stored << QStringLiteral("PMTK%1").arg(i);
    // These lines (escape codes, NUL, CR LF, non-ASCII, empty) go just before the last two of 3 ×
    // MaxLines ordinary lines. Expecting exactly MaxLines lines, from PMTK(2·MaxLines) to
    // PMTK(3·MaxLines−1), shows they are dropped and take no slots.
    const QStringList hostile = {QStringLiteral("\x1B[2J"), QString(QChar(0)) + "PMTK", QStringLiteral("PMTK\r\n$GPGGA"),
                                 QStringLiteral("PMTK\u00E9"), QStringLiteral("PMTK\u20AC"), QString()};
    for (const QString& line : hostile)
        stored.insert(stored.size() - 2, line);
    {
        // The list is written straight through QSettings under SendNmea/History. The block ends
        // the QSettings before SendHistory reads the file.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SendNmea/History"), stored);
    }
    const QStringList lines = SendHistory(file).Lines();
    ASSERT_EQ(lines.size(), SendHistory::MaxLines);
    EXPECT_EQ(lines.front(), QStringLiteral("PMTK%1").arg(2 * SendHistory::MaxLines));
    EXPECT_EQ(lines.back(), QStringLiteral("PMTK%1").arg(3 * SendHistory::MaxLines - 1));
    for (const QString& line : hostile)
        EXPECT_FALSE(lines.contains(line)) << line.toStdString();
}

TEST(SendHistory, SaysWhenItsFileCannotBeWritten)
{
    TemporaryDirectory home;
    // A folder where the file should be.
    const std::filesystem::path file = home.Path() / "nmea.ini";
    // A directory at the file's path makes the write fail. Add must throw with that exact message,
    // yet the line stays recalled in memory.
    std::filesystem::create_directory(file);
    SendHistory history(QString::fromStdString(file.string()));
    try {
        history.Add(QStringLiteral("PMTK220,1000"));
        FAIL() << "no error";
    } catch (const std::runtime_error& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot write the send history to \"" + file.string() + "\"");
    }
    EXPECT_EQ(history.Lines(), QStringList{"PMTK220,1000"}) << "still recalled in this run";
}

} // namespace

// The "NMEA sentences" window: what it shows of a monitor, that it keeps up with it
// only while it can be seen, and "Reset counts".
#include "views/SentenceMonitorWindow.h"

#include "MonitorFeed.h"
#include "QtPrinters.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace views;
using namespace views_testing;

namespace {

class MonitorWindow : public testing::Test {
protected:
    // Feeds bytes to the monitor, stamped with the current time.
    void Receive(std::string_view Bytes) { Feed(Monitor, Bytes, std::chrono::steady_clock::now()); }

    QString Shown(const char* Name) const
    {
        // Labels are found by object name; a missing one fails the test and yields an empty
        // string.
        auto* label = Window.findChild<QLabel*>(QString::fromLatin1(Name));
        EXPECT_NE(label, nullptr) << Name;
        return label ? label->text() : QString();
    }

    void ShowWindow()
    {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    nmea::Monitor Monitor;
    // Declared after Monitor, so the monitor exists when the window is built from it.
    SentenceMonitorWindow Window{Monitor};
};

TEST_F(MonitorWindow, ShowsTheTotalsTheTableAndTheFixWhenShown)
{
    // The stream holds a sound GGA, a GPRMC with one checksum digit changed, five bytes of "noise"
    // and a ZDA with a tab in its body. The expected counts are three sentences, one bad checksum,
    // one other fault and five other bytes. Latitude 4807.038 is 48 + 7.038/60 = 48.1173;
    // 123519.25 is 12:35:19.250. The GGA has no PDOP, so that line shows a dash.
    Receive(Sound("GPGGA,123519.25,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + WrongChecksum("GPRMC,1") +
            "noise" + Sound("GPZDA,1\t"));
    // The table stays empty until the window is shown.
    EXPECT_EQ(Window.Table().rowCount(), 0) << "nothing read while hidden";
    ShowWindow();
    EXPECT_EQ(Window.windowTitle(), "NMEA sentences");
    EXPECT_EQ(Shown("Sentences"), "3");
    EXPECT_EQ(Shown("BadChecksums"), "1");
    EXPECT_EQ(Shown("OtherFaults"), "1");
    EXPECT_EQ(Shown("OtherBytes"), "5");
    EXPECT_EQ(Shown("UTC time"), "12:35:19.250");
    EXPECT_EQ(Shown("Latitude"), "48.117300\u00B0 N");
    EXPECT_EQ(Shown("Satellites used"), "8");
    EXPECT_EQ(Shown("Altitude"), "545.4 m");
    EXPECT_EQ(Shown("PDOP"), "\u2013");
    EXPECT_EQ(Window.TableView()->model()->rowCount(), 3);
}

TEST_F(MonitorWindow, KeepsUpOnlyWhileShownAndNotMinimised)
{
    EXPECT_FALSE(Window.Refreshing());
    ShowWindow();
    EXPECT_TRUE(Window.Refreshing());
    Receive(Sound("GPGGA,1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown("Sentences") == "1"; }, 10000)) << "follows the monitor by itself";

    Window.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.isMinimized(); }, 10000));
    EXPECT_FALSE(Window.Refreshing());
    Receive(Sound("GPGGA,2"));
    // Waits two refresh periods, so a refresh that was still running would have fired.
    QTest::qWait(2 * SentenceMonitorWindow::RefreshMilliseconds);
    EXPECT_EQ(Shown("Sentences"), "1") << "no update while minimised";

    Window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window.isMinimized(); }, 10000));
    EXPECT_TRUE(Window.Refreshing());
    // Checked at once, with no wait, so the window must catch up as soon as it is visible again.
    EXPECT_EQ(Shown("Sentences"), "2") << "up to date at once when it comes back";

    Window.hide();
    EXPECT_FALSE(Window.Refreshing());
}

TEST_F(MonitorWindow, ResetCountsStartsTheCountsAgainAndKeepsTheFix)
{
    Receive(Sound("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + WrongChecksum("GPRMC,1"));
    ShowWindow();
    ASSERT_EQ(Shown("Sentences"), "2");
    // Reset clears the monitor's totals and the table but keeps the fix, so the GGA's time still
    // shows.
    QTest::mouseClick(Window.ResetButton(), Qt::LeftButton);
    EXPECT_EQ(Window.ResetButton()->text(), "Reset counts");
    EXPECT_EQ(Monitor.Statistics().Totals(), nmea::SentenceTotals{});
    EXPECT_EQ(Shown("Sentences"), "0");
    EXPECT_EQ(Shown("BadChecksums"), "0");
    EXPECT_EQ(Window.Table().rowCount(), 0);
    EXPECT_EQ(Shown("UTC time"), "12:35:19.000");
}

} // namespace

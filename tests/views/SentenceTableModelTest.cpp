// The monitor's table: what each row shows, and how the table follows the counts.
#include "views/SentenceTableModel.h"

#include "MonitorFeed.h"
#include "QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace views;
using namespace views_testing;
using namespace std::chrono_literals;

namespace {

// A fixed steady time; every test offsets from it, so ages and rates come out exact.
const nmea::SteadyTime Start{std::chrono::seconds(1000)};

// Reads every cell as display text, row by row and column by column, so a whole table compares in
// one expectation.
std::vector<QStringList> Cells(const SentenceTableModel& Model)
{
    std::vector<QStringList> rows;
    for (int row = 0; row < Model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < Model.columnCount(); ++column)
            cells << Model.data(Model.index(row, column)).toString();
        rows.push_back(cells);
    }
    return rows;
}

// Rows appear in the order their sentences were first seen. Refreshed at 3 s, GGA was last seen at
// 2 s, so "1.0 s ago"; MTK was seen at 2.5 s, so "0.5 s ago". The shown sentence drops the two
// closing bytes, CR LF. The proprietary "PMTK001" splits as talker "P" and formatter "MTK001".
TEST(SentenceTable, ShowsARowPerTalkerAndFormatterWithCountRateAgeErrorsAndTheLastSentence)
{
    nmea::Monitor monitor;
    Feed(monitor, Sound("GPGGA,1"), Start);
    Feed(monitor, Sound("GPGGA,2"), Start + 1s);
    Feed(monitor, WrongChecksum("GPGGA,3"), Start + 2s);
    Feed(monitor, Sound("PMTK001,220,3"), Start + 2500ms);
    Feed(monitor, Sound("AIVDM,1\t2"), Start + 2900ms);
    SentenceTableModel model;
    model.Refresh(monitor.Statistics(), Start + 3s);

    const std::string lastGga = WrongChecksum("GPGGA,3");
    const std::string mtk = Sound("PMTK001,220,3");
    const std::string vdm = Sound("AIVDM,1\t2");
    const std::vector<QStringList> expected = {
        {"GP", "GGA", "3", "1.0", "1.0 s ago", "1", QString::fromStdString(lastGga.substr(0, lastGga.size() - 2))},
        {"P", "MTK001", "1", "1.0", "0.5 s ago", "0", QString::fromStdString(mtk.substr(0, mtk.size() - 2))},
        {"AI", "VDM", "1", "1.0", "0.1 s ago", "1",
         QStringLiteral("$AIVDM,1\\x092*") + QString::fromStdString(vdm.substr(vdm.size() - 4, 2))},
    };
    EXPECT_EQ(Cells(model), expected);

    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Talker", "Formatter", "Count", "Rate (Hz)", "Last seen", "Errors", "Last sentence"}));
}

// Seen at 100 ms and refreshed at 900 ms, so less than a second has passed; the rate shows an en
// dash instead of a number.
TEST(SentenceTable, ShowsNoRateBeforeTheFirstSecondIsOver)
{
    nmea::Monitor monitor;
    Feed(monitor, Sound("GPZDA,1"), Start + 100ms);
    SentenceTableModel model;
    model.Refresh(monitor.Statistics(), Start + 900ms);
    EXPECT_EQ(model.data(model.index(0, SentenceTableModel::Rate)).toString(), "\u2013");
}

TEST(SentenceTable, GrowsAtItsEndAndStartsAgainAfterTheCountsAreReset)
{
    nmea::Monitor monitor;
    SentenceTableModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The first refresh inserts the GGA and RMC rows. The second appends GSA at the end and
    // signals the two existing rows in one dataChanged.
    Feed(monitor, Sound("GPGGA,1") + Sound("GPRMC,1"), Start);
    model.Refresh(monitor.Statistics(), Start + 1s);
    Feed(monitor, Sound("GPGGA,1") + Sound("GPGSA,1"), Start + 1s);
    model.Refresh(monitor.Statistics(), Start + 2s);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 1) << "the rows that were there";
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, SentenceTableModel::Count)).toString(), "2");
    EXPECT_EQ(model.data(model.index(2, SentenceTableModel::Formatter)).toString(), "GSA");

    // As many rows as before, but other sentences: the table starts again.
    monitor.ResetCounts();
    // Three rows again but different sentences, so the model resets rather than renaming rows in
    // place.
    Feed(monitor, Sound("GNGNS,1") + Sound("GNGLL,1") + Sound("GNVTG,1"), Start + 2s);
    model.Refresh(monitor.Statistics(), Start + 3s);
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, SentenceTableModel::Formatter)).toString(), "GNS");
    EXPECT_EQ(model.data(model.index(0, SentenceTableModel::Count)).toString(), "1");
}

TEST(SentenceTable, WordsHowLongAgoAndShowsUnprintableBytesAsEscapes)
{
    // 59949 ms is cut to "59.9 s", not rounded up. From 75 s whole seconds are shown, and 3723 s
    // is shown as hours, minutes and seconds. A negative age shows as zero.
    const std::vector<std::pair<nmea::SteadyTime::duration, QString>> ages = {
        {0ms, "0.0 s"}, {1234ms, "1.2 s"}, {59949ms, "59.9 s"}, {75s, "75 s"}, {3723s, "1:02:03"}, {-5s, "0.0 s"}};
    for (const auto& [ago, shown] : ages)
        EXPECT_EQ(Elapsed(ago), shown);

    // CR LF is dropped and the tab and byte 0x80 are shown as \xhh escapes.
    EXPECT_EQ(ShownSentence("$GPTXT,a\tb\x80*00\r\n"), "$GPTXT,a\\x09b\\x80*00");
    // The explicit length keeps the embedded NUL, which is shown as "\x00"; the lone LF is
    // dropped.
    EXPECT_EQ(ShownSentence(std::string_view("$GP\0X\n", 6)), "$GP\\x00X");
}

} // namespace

#pragma once

#include "SentenceTableModel.h"
#include "nmea/Monitor.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace views {

// "NMEA sentences": a window, not modal, with what a sentence monitor has counted
// and decoded: a row per talker and formatter, the totals, the fix, and "Reset counts".
// It reads the monitor at most four times a second, and only while it is shown and not
// minimised: the monitor itself is fed elsewhere.
class SentenceMonitorWindow : public QWidget {
public:
    static constexpr int RefreshMilliseconds = 250;

    explicit SentenceMonitorWindow(nmea::Monitor& Source, QWidget* Parent = nullptr);

    // Whether it keeps itself up to date now.
    bool Refreshing() const { return FTimer.isActive(); }
    // Reads the monitor now.
    void Refresh();

    const SentenceTableModel& Table() const { return FModel; }
    QTableView* TableView() const { return FView; }
    QPushButton* ResetButton() const { return FReset; }

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    QWidget* MakeTotals();
    QWidget* MakeFix();
    // Runs the timer exactly while the window can be seen.
    void FollowVisibility();
    void ResetCounts();

    nmea::Monitor& FSource;
    SentenceTableModel FModel;
    QTimer FTimer;
    QTableView* FView = nullptr;
    QPushButton* FReset = nullptr;
    QLabel* FSentences = nullptr;
    QLabel* FBadChecksums = nullptr;
    QLabel* FOtherFaults = nullptr;
    QLabel* FOtherBytes = nullptr;
    std::vector<QLabel*> FFixValues;
};

} // namespace views

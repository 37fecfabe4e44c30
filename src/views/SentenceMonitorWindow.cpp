/*
 * A window that shows what an nmea::Monitor holds: a table through SentenceTableModel, four totals
 * and the decoded fix, the last two in labels. Refresh copies all of them from the monitor at
 * once. A QTimer calls Refresh every RefreshMilliseconds, and FollowVisibility, with the show,
 * hide and state-change events, keeps the timer running only while the window is shown and not
 * minimised. The fix labels are made once from DescribeFix's labels and filled by position on each
 * refresh.
 */
#include "SentenceMonitorWindow.h"

#include "FixText.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <chrono>

namespace views {
namespace {

QLabel* ValueLabel(const QString& Name, QWidget* Parent)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    // Lets the user select and copy values with the mouse.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString Number(std::uint64_t Value)
{
    return QString::number(static_cast<qulonglong>(Value));
}

} // namespace

SentenceMonitorWindow::SentenceMonitorWindow(nmea::Monitor& Source, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FSource(Source), FModel(this)
{
    setWindowTitle(QStringLiteral("NMEA sentences"));
    FView = new QTableView(this);
    FView->setModel(&FModel);
    FView->verticalHeader()->hide();
    FView->horizontalHeader()->setStretchLastSection(true);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setWordWrap(false);

    FReset = new QPushButton(QStringLiteral("Reset counts"), this);
    connect(FReset, &QPushButton::clicked, this, [this] { ResetCounts(); });

    auto* below = new QHBoxLayout;
    // The totals keep to the top, while the fix box takes the spare width.
    below->addWidget(MakeTotals(), 0, Qt::AlignTop);
    below->addWidget(MakeFix(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FReset);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FView, 1);
    layout->addLayout(below);
    layout->addLayout(buttons);
    resize(720, 520);

    // The timer is set up here but not started; FollowVisibility starts it.
    FTimer.setInterval(RefreshMilliseconds);
    connect(&FTimer, &QTimer::timeout, this, [this] { Refresh(); });
}

QWidget* SentenceMonitorWindow::MakeTotals()
{
    auto* box = new QGroupBox(QStringLiteral("Totals"), this);
    auto* form = new QFormLayout(box);
    FSentences = ValueLabel(QStringLiteral("Sentences"), box);
    FBadChecksums = ValueLabel(QStringLiteral("BadChecksums"), box);
    FOtherFaults = ValueLabel(QStringLiteral("OtherFaults"), box);
    FOtherBytes = ValueLabel(QStringLiteral("OtherBytes"), box);
    form->addRow(QStringLiteral("Sentences:"), FSentences);
    form->addRow(QStringLiteral("Bad checksums:"), FBadChecksums);
    form->addRow(QStringLiteral("Other faults:"), FOtherFaults);
    form->addRow(QStringLiteral("Other bytes:"), FOtherBytes);
    return box;
}

// Two columns of label and value, so that the fix fits beside the totals.
QWidget* SentenceMonitorWindow::MakeFix()
{
    auto* box = new QGroupBox(QStringLiteral("Fix"), this);
    auto* grid = new QGridLayout(box);
    const std::vector<FixLine> lines = DescribeFix(nmea::Fix{});
    const int half = static_cast<int>(lines.size() + 1) / 2;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const FixLine& line = lines[static_cast<std::size_t>(i)];
        QLabel* value = ValueLabel(line.Label, box);
        // FFixValues keeps DescribeFix's order, which Refresh relies on to put line i into value
        // label i.
        FFixValues.push_back(value);
        const int column = i < half ? 0 : 2;
        grid->addWidget(new QLabel(line.Label + QLatin1Char(':'), box), i % half, column);
        grid->addWidget(value, i % half, column + 1);
    }
    // The two value columns take the spare width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return box;
}

void SentenceMonitorWindow::Refresh()
{
    // One time point for the whole table, so every row is aged from the same moment.
    const auto now = std::chrono::steady_clock::now();
    FModel.Refresh(FSource.Statistics(), now);
    const nmea::SentenceTotals& totals = FSource.Statistics().Totals();
    FSentences->setText(Number(totals.Sentences));
    FBadChecksums->setText(Number(totals.BadChecksums));
    FOtherFaults->setText(Number(totals.OtherFaults));
    FOtherBytes->setText(Number(totals.OtherBytes));
    const std::vector<FixLine> lines = DescribeFix(FSource.CurrentFix());
    // Bounded by both sizes, so a mismatch never indexes past either vector.
    for (std::size_t i = 0; i < lines.size() && i < FFixValues.size(); ++i)
        FFixValues[i]->setText(lines[i].Value);
}

void SentenceMonitorWindow::ResetCounts()
{
    FSource.ResetCounts();
    // Shows the cleared counts at once rather than at the next tick.
    Refresh();
}

void SentenceMonitorWindow::FollowVisibility()
{
    const bool seen = isVisible() && !isMinimized();
    // If the timer is already running while the window is seen, nothing happens, so a repeated
    // show does not refresh again. On becoming seen, the window is filled at once rather than
    // after the first tick.
    if (seen && !FTimer.isActive()) {
        Refresh();
        FTimer.start();
    } else if (!seen) {
        FTimer.stop();
    }
}

void SentenceMonitorWindow::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    FollowVisibility();
}

// Also when the window system hides a window it minimises, which stays "visible".
void SentenceMonitorWindow::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    FTimer.stop();
}

void SentenceMonitorWindow::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // Minimising and restoring arrive as window state changes, not as show or hide events.
    if (Event->type() == QEvent::WindowStateChange)
        FollowVisibility();
}

} // namespace views

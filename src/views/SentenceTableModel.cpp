/*
 * Copies the monitor's statistics into rows of display strings and serves them to a view through
 * the QAbstractTableModel interface. Refresh builds every row anew through RowOf, then tells the
 * view as little as it can: a reset when the known rows changed, an insertion for rows added at
 * the end, and a data change for the rows it kept. Elapsed and ShownSentence format two of the
 * columns.
 */
#include "SentenceTableModel.h"

#include <QFontDatabase>

#include <algorithm>
#include <chrono>

namespace views {
namespace {

QString Number(std::uint64_t Value)
{
    return QString::number(static_cast<qulonglong>(Value));
}

QString Hz(const std::optional<double>& Rate)
{
    // An unknown rate shows the en dash.
    return Rate ? QString::number(*Rate, 'f', 1) : QStringLiteral("\u2013");
}

} // namespace

QString Elapsed(nmea::SteadyTime::duration Ago)
{
    using namespace std::chrono;
    // A negative age, from a LastSeen after Now, shows as 0.
    const auto ms = std::max<std::int64_t>(duration_cast<milliseconds>(Ago).count(), 0);
    // Under a minute, one decimal: 400 ms gives "0.4 s". Whole seconds up to an hour: 75000 ms
    // gives "75 s". Beyond that h:mm:ss: 3723000 ms gives "1:02:03".
    if (ms < 60'000)
        return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
    const std::int64_t s = ms / 1000;
    if (s < 3600)
        return QString::number(s) + QStringLiteral(" s");
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                             static_cast<long long>(s % 60));
}

QString ShownSentence(std::string_view Text)
{
    // Every trailing CR and LF goes, however many there are.
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
        Text.remove_suffix(1);
    QString shown;
    shown.reserve(static_cast<qsizetype>(Text.size()));
    for (const char ch : Text) {
        const auto byte = static_cast<unsigned char>(ch);
        // Printable ASCII is kept as it is and any other byte is written in hex, so a tab reads
        // "\x09" and the cell stays on one line.
        if (byte >= 0x20 && byte < 0x7F)
            shown += QLatin1Char(ch);
        else
            shown += QString::asprintf("\\x%02X", byte);
    }
    return shown;
}

SentenceTableModel::Row SentenceTableModel::RowOf(const nmea::SentenceRow& Source, nmea::SteadyTime Now)
{
    Row row;
    // A proprietary sentence has no talker: its 'P' stands in the talker's place.
    row.Cells[Talker] = Source.Kind == nmea::SentenceKind::Proprietary ? QStringLiteral("P")
                                                                       : QString::fromStdString(Source.Talker);
    row.Cells[Formatter] = QString::fromStdString(Source.Formatter);
    row.Cells[Count] = Number(Source.Count);
    row.Cells[Rate] = Hz(Source.Rate.Hz(Now));
    row.Cells[LastSeen] = Elapsed(Now - Source.LastSeen) + QStringLiteral(" ago");
    row.Cells[Errors] = Number(Source.Errors);
    row.Cells[LastSentence] = ShownSentence(Source.LastSentence);
    return row;
}

void SentenceTableModel::Refresh(const nmea::SentenceStatistics& Statistics, nmea::SteadyTime Now)
{
    const std::vector<nmea::SentenceRow>& source = Statistics.Rows();
    std::vector<Row> rows;
    rows.reserve(source.size());
    for (const nmea::SentenceRow& row : source)
        rows.push_back(RowOf(row, Now));

    // The rows count as grown when there are no fewer of them and the known ones keep the same
    // talker and formatter in the same places. The size test comes first, so std::equal never
    // reads past the new rows. For example, GP GGA and GP RMC becoming GP GGA, GP RMC and GN GSA
    // grows by one row. Fewer rows, as after the counts are reset, do not count as grown.
    const bool grown = rows.size() >= FRows.size() &&
                       std::equal(FRows.begin(), FRows.end(), rows.begin(), [](const Row& One, const Row& Other) {
                           return One.Cells[Talker] == Other.Cells[Talker] && One.Cells[Formatter] == Other.Cells[Formatter];
                       });
    if (!grown) {
        // Anything else is a model reset, after which the view forgets its selection.
        beginResetModel();
        FRows = std::move(rows);
        endResetModel();
        return;
    }
    const std::size_t kept = FRows.size();
    if (rows.size() > kept) {
        // FRows is replaced between begin and end, so the view learns the new count only inside
        // the insertion.
        beginInsertRows(QModelIndex(), static_cast<int>(kept), static_cast<int>(rows.size() - 1));
        FRows = std::move(rows);
        endInsertRows();
    } else {
        FRows = std::move(rows);
    }
    // Counts, rates and ages change on every refresh, so each kept row is marked changed across
    // all columns.
    if (kept > 0)
        emit dataChanged(index(0, 0), index(static_cast<int>(kept) - 1, ColumnCount - 1));
}

int SentenceTableModel::rowCount(const QModelIndex& Parent) const
{
    // A flat table: no row has children.
    return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int SentenceTableModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : ColumnCount;
}

QVariant SentenceTableModel::data(const QModelIndex& Index, int Role) const
{
    // An index out of range gives an empty QVariant.
    if (!Index.isValid() || Index.row() >= rowCount() || Index.column() >= ColumnCount)
        return {};
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
        return FRows[static_cast<std::size_t>(Index.row())].Cells[column];
    case Qt::TextAlignmentRole:
        // Numbers and ages align right.
        if (column == Count || column == Rate || column == LastSeen || column == Errors)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole:
        if (column == LastSentence)
            return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return {};
    default:
        return {};
    }
}

QVariant SentenceTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // Everything but the column titles is left to the base class.
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= ColumnCount)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    // Titles in the order of the Column enum.
    static const char* const titles[ColumnCount] = {"Talker", "Formatter", "Count", "Rate (Hz)",
                                                     "Last seen", "Errors", "Last sentence"};
    return QString::fromLatin1(titles[Section]);
}

} // namespace views

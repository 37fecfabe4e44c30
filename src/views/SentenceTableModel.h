#pragma once

#include "nmea/Statistics.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace views {

// The sentence monitor's table: one row per talker and formatter, as the counts stood
// at the last Refresh. It keeps its own copy, so that a view reads the same rows
// between two refreshes however often it repaints.
class SentenceTableModel : public QAbstractTableModel {
public:
    enum Column { Talker, Formatter, Count, Rate, LastSeen, Errors, LastSentence, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Takes the rows as they are at Now. Rows that came since are added at the end;
    // after the counts were reset the table starts again.
    void Refresh(const nmea::SentenceStatistics& Statistics, nmea::SteadyTime Now);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString Cells[ColumnCount];
    };
    static Row RowOf(const nmea::SentenceRow& Source, nmea::SteadyTime Now);

    std::vector<Row> FRows;
};

// How long ago: "0.4 s", "75 s", "1:02:03".
QString Elapsed(nmea::SteadyTime::duration Ago);
// A sentence as received, without its line end; bytes outside printable ASCII as
// "\x09".
QString ShownSentence(std::string_view Text);

} // namespace views

#pragma once

#include "nmea/Fix.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace views {

struct FixLine {
    QString Label;
    QString Value;

    friend bool operator==(const FixLine&, const FixLine&) = default;
};

// What the monitor shows of the fix, one line a value in a fixed order, "–" for a
// value no sentence has given: "Latitude" "52.520008° N".
std::vector<FixLine> DescribeFix(const nmea::Fix& Fix);

} // namespace views

#include "Statistics.h"

namespace nmea {

void SentenceStatistics::Count(const Sentence& Item, SteadyTime Now)
{
    auto known = FRowOfAddress.find(Item.Address);
    if (known == FRowOfAddress.end()) {
        known = FRowOfAddress.emplace(std::string(Item.Address), FRows.size()).first;
        SentenceRow& added = FRows.emplace_back();
        added.Kind = Item.Kind;
        added.Talker = Item.Talker;
        added.Formatter = Item.Formatter;
    }
    SentenceRow& row = FRows[known->second];
    ++row.Count;
    row.LastSeen = Now;
    row.LastSentence.assign(Item.Text);
    row.Rate.Add(Now);

    ++FTotals.Sentences;
    switch (Item.Class()) {
    case FaultClass::None:
        return;
    case FaultClass::Checksum:
        ++FTotals.BadChecksums;
        break;
    case FaultClass::Other:
        ++FTotals.OtherFaults;
        break;
    }
    ++row.Errors;
}

void SentenceStatistics::Reset()
{
    FRows.clear();
    FRowOfAddress.clear();
    FTotals = {};
}

} // namespace nmea

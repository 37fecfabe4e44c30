#include "Statistics.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace nmea {

SentenceStatistics::AddressKey SentenceStatistics::KeyOf(std::string_view Address)
{
    std::array<char, 16> packed{};
    std::copy_n(Address.begin(), std::min(Address.size(), packed.size()), packed.begin());
    AddressKey key;
    std::memcpy(&key.High, packed.data(), sizeof key.High);
    std::memcpy(&key.Low, packed.data() + sizeof key.High, sizeof key.Low);
    return key;
}

SentenceRow& SentenceStatistics::RowOf(const Sentence& Item)
{
    // Receivers send their sentences in the same order every epoch, some several in a
    // row: the latest row and the one after it are the likeliest, so they are tried
    // before the index.
    const AddressKey key = KeyOf(Item.Address);
    for (std::size_t row : {FLatestRow, FLatestRow + 1}) {
        if (row < FKeys.size() && FKeys[row] == key)
            return FRows[FLatestRow = row];
    }
    const auto [known, added] = FIndex.try_emplace(key, FRows.size());
    FLatestRow = known->second;
    if (!added)
        return FRows[FLatestRow];
    FKeys.push_back(key);
    SentenceRow& row = FRows.emplace_back();
    row.Kind = Item.Kind;
    row.Talker = Item.Talker;
    row.Formatter = Item.Formatter;
    return row;
}

void SentenceStatistics::Count(const Sentence& Item, SteadyTime Now)
{
    SentenceRow& row = RowOf(Item);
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
    FKeys.clear();
    FIndex.clear();
    FLatestRow = 0;
    FTotals = {};
}

} // namespace nmea

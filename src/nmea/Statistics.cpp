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
    // row: the latest row and the one after it are the likeliest, so the search
    // starts there.
    const AddressKey key = KeyOf(Item.Address);
    std::size_t row = FLatestRow;
    for (std::size_t looked = 0; looked < FKeys.size(); ++looked) {
        if (FKeys[row] == key)
            return FRows[FLatestRow = row];
        row = row + 1 == FKeys.size() ? 0 : row + 1;
    }
    FKeys.push_back(key);
    FLatestRow = FRows.size();
    SentenceRow& added = FRows.emplace_back();
    added.Kind = Item.Kind;
    added.Talker = Item.Talker;
    added.Formatter = Item.Formatter;
    return added;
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
    FLatestRow = 0;
    FTotals = {};
}

} // namespace nmea

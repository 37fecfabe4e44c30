#pragma once

#include "RateCounter.h"
#include "Sentence.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nmea {

// What came of one talker and formatter ("GP" "GGA"; "" "MTK220" for $PMTK220).
struct SentenceRow {
    SentenceKind Kind = SentenceKind::Parametric;
    std::string Talker;
    std::string Formatter;
    std::uint64_t Count = 0;
    std::uint64_t Errors = 0;   // sentences with any fault
    SteadyTime LastSeen{};
    std::string LastSentence;   // its bytes, CR LF included
    RateCounter Rate;
};

struct SentenceTotals {
    std::uint64_t Sentences = 0;
    std::uint64_t BadChecksums = 0;   // FaultClass::Checksum
    std::uint64_t OtherFaults = 0;    // FaultClass::Other
    std::uint64_t OtherBytes = 0;

    friend bool operator==(const SentenceTotals&, const SentenceTotals&) = default;
};

// Counts per talker and formatter, and in all.
class SentenceStatistics {
public:
    void Count(const Sentence& Item, SteadyTime Now);
    void CountOtherBytes(std::uint64_t Bytes) { FTotals.OtherBytes += Bytes; }
    void Reset();

    // In the order they first came, so that a table only ever grows at its end.
    const std::vector<SentenceRow>& Rows() const { return FRows; }
    const SentenceTotals& Totals() const { return FTotals; }

private:
    // An address (at most 10 characters) packed into two words, for a quick look-up.
    struct AddressKey {
        std::uint64_t High = 0;
        std::uint64_t Low = 0;
        friend bool operator==(const AddressKey&, const AddressKey&) = default;
    };
    struct AddressHash {
        std::size_t operator()(const AddressKey& Key) const
        {
            return std::hash<std::uint64_t>()(Key.High * 0x9E3779B97F4A7C15ULL ^ Key.Low);
        }
    };
    static AddressKey KeyOf(std::string_view Address);
    SentenceRow& RowOf(const Sentence& Item);

    std::vector<SentenceRow> FRows;
    std::vector<AddressKey> FKeys;   // FRows' addresses
    // The row of each address, so that many addresses (noise) cost no more a sentence.
    std::unordered_map<AddressKey, std::size_t, AddressHash> FIndex;
    std::size_t FLatestRow = 0;
    SentenceTotals FTotals;
};

} // namespace nmea

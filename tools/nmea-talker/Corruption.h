#pragma once

#include "ByteSource.h"
#include "SeededRandom.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The talker lying on purpose (--corrupt), so that what a monitor counts can be checked.
namespace talker {

enum class Damage { WrongChecksum, MissingChecksum, Cut, Overlong };

// "wrong checksum", "missing checksum", "cut", "overlong": as the report names them.
std::string_view DamageName(Damage Kind);

// Whether a reader must take Sentence as sound, so that damaging it is seen: '$' or
// '!', an address of 3 to 10 upper-case letters and digits (two letters first), a
// body of printable characters and no other start, '*' and the right checksum in
// upper case, CR LF, at most 82 characters.
bool Sound(std::string_view Sentence);

// A sound sentence damaged: a wrong checksum; no "*hh"; cut after its address and
// before its checksum is whole, CR LF gone too; or 83 to 122 characters long by a
// field added at its end, with its checksum made right. Random chooses where and how.
std::string Damaged(std::string_view Sentence, Damage Kind, SeededRandom& Random);

// The seed of the damage: from the talker's --seed, else from the system's entropy.
std::uint64_t DamageSeed(std::optional<std::uint64_t> Seed);

// Passes Inner's sentences on, damaging each sound one with the chance Rate in one of
// the four ways, and tells Report of each damaged one on a line of its own:
// "nmea-talker: damaged sentence 12, cut: $GPGGA,1203" (counted from 1, CR LF left out).
class CorruptingSource : public ByteSource {
public:
    using ReportLine = std::function<void(const std::string& Line)>;

    CorruptingSource(std::unique_ptr<ByteSource> Inner, double Rate, std::uint64_t Seed, ReportLine Report);

    std::string Next(Pacer* Line) override;
    bool Exhausted() const override { return FInner->Exhausted(); }

private:
    std::string Pass(std::string_view Sentence);

    std::unique_ptr<ByteSource> FInner;
    double FRate;
    SeededRandom FRandom;
    ReportLine FReport;
    std::uint64_t FSentences = 0;
};

} // namespace talker

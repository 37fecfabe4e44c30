// libFuzzer target for the NMEA reader, the fix decoder, the field parsers and the
// framing of typed sentences. The first input byte chooses the block size the rest is
// fed in; the reader must find the same sentences as when it gets the rest whole,
// account for every byte, and keep each sentence's fields consistent. A broken rule
// aborts, which libFuzzer reports with the input.
#include "nmea/Command.h"
#include "nmea/Fields.h"
#include "nmea/FixDecoder.h"
#include "nmea/Monitor.h"
#include "nmea/Reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool Holds)
{
    if (!Holds)
        std::abort();
}

struct Found {
    std::uint64_t Begin;
    std::uint64_t End;
    std::uint8_t Problems;
    std::uint8_t Received;
    std::uint8_t Computed;
    std::string Text;
    bool operator==(const Found&) const = default;
};

void CheckSentence(const nmea::Sentence& Item, std::uint64_t PreviousEnd)
{
    Require(Item.Begin >= PreviousEnd && Item.End > Item.Begin);
    Require(Item.End - Item.Begin == Item.Text.size() && Item.Text.size() <= nmea::KeptSentenceLength);
    Require(Item.Text[0] == '$' || Item.Text[0] == '!');
    Require(Item.Address.size() >= 3 && Item.Address.size() <= 10);
    Require(Item.Address == Item.Text.substr(1, Item.Address.size()));
    const bool proprietary = Item.Kind == nmea::SentenceKind::Proprietary;
    Require(Item.Talker.size() == (proprietary ? 0U : 2U));
    Require(Item.Address.substr(proprietary ? 1 : 0) == std::string(Item.Talker) + std::string(Item.Formatter));
    Require(Item.Problems.Has(nmea::Fault::TooLong) == (Item.Text.size() > nmea::MaxSentenceLength));
}

std::vector<Found> ReadWhole(std::string_view Bytes, std::uint64_t& OtherBytes)
{
    std::vector<Found> found;
    nmea::Reader reader([&](const nmea::Sentence& Item) {
        found.push_back({Item.Begin, Item.End, Item.Problems.Bits(), Item.ReceivedChecksum, Item.ComputedChecksum,
                         std::string(Item.Text)});
    });
    reader.Feed(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    reader.Finish();
    OtherBytes = reader.OtherBytes();
    return found;
}

void CheckFraming(std::string_view Line)
{
    const std::string framed = nmea::FrameCommand(Line);
    Require(framed.size() >= 5 && framed.ends_with("\r\n") && (framed[0] == '$' || framed[0] == '!'));
    const auto typed = nmea::TypedChecksumOf(std::string_view(framed).substr(0, framed.size() - 2));
    Require(typed.has_value());
    Require(typed->Right() || nmea::TypedChecksumOf(Line).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const std::size_t block = Data[0] + 1U;
    const std::string_view bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);

    std::vector<Found> inBlocks;
    std::uint64_t previousEnd = 0;
    std::uint64_t lengths = 0;
    nmea::FixDecoder everything;   // reads each sentence as if it were sound
    nmea::Monitor monitor;
    monitor.OnSentence = [&](const nmea::Sentence& Item) {
        CheckSentence(Item, previousEnd);
        previousEnd = Item.End;
        lengths += Item.Text.size();
        inBlocks.push_back({Item.Begin, Item.End, Item.Problems.Bits(), Item.ReceivedChecksum, Item.ComputedChecksum,
                            std::string(Item.Text)});
        nmea::Sentence asSound = Item;
        asSound.Problems = {};
        everything.Take(asSound);
        const nmea::Fields fields(Item.Text);
        Require(fields.Size() >= 1 && fields.Size() <= nmea::Fields::MaxFields);
    };
    const nmea::SteadyTime now{};
    for (std::size_t at = 0; at < bytes.size(); at += block) {
        const std::string piece(bytes.substr(at, block));   // a block of its own, for AddressSanitizer
        monitor.Feed(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), now);
    }
    monitor.Finish(now);

    std::uint64_t otherWhole = 0;
    Require(ReadWhole(bytes, otherWhole) == inBlocks);
    Require(otherWhole == monitor.Stream().OtherBytes());
    Require(lengths + monitor.Stream().OtherBytes() == bytes.size());
    const nmea::SentenceTotals& totals = monitor.Statistics().Totals();
    Require(totals.Sentences == inBlocks.size() && totals.OtherBytes == monitor.Stream().OtherBytes());

    CheckFraming(bytes.substr(0, bytes.find_first_of("\r\n")));
    return 0;
}

#pragma once

#include "Sentence.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace nmea {

// Finds NMEA 0183 sentences in a byte stream that comes in blocks of any size, split
// anywhere, and hands each one to a sink as soon as its end has come.
//
// A sentence starts at '$' or '!' followed by an address of 3 to 10 upper-case
// letters and digits (the first two letters) and then ',', '*', CR or LF. A start
// whose address breaks off otherwise is no sentence: its bytes are "other", and so is
// every byte between sentences (binary protocols, noise, a recorder's notes). Faults
// are decided as Sentence.h describes. A sentence whose CR is the last byte of a
// block is handed over with the next block (or by Finish), once it is known whether
// an LF follows.
//
// Bytes are scanned once, through a table; a sentence inside one block is shown as a
// view of that block, and only the unfinished one at a block's end is copied.
class Reader {
public:
    // Called once per sentence, in stream order; not to feed this reader again.
    using Sink = std::function<void(const Sentence&)>;

    explicit Reader(Sink OnSentence);

    void Feed(const std::uint8_t* Data, std::size_t Size);
    // The stream has ended: an unfinished sentence is handed over (NoCrLf), a start
    // whose address has not ended counts as other bytes.
    void Finish();
    // A new stream, offsets from 0; the unfinished sentence and the counts are dropped.
    void Reset();

    // Bytes fed since the start or the last reset.
    std::uint64_t Offset() const { return FOffset; }
    // Of those, the bytes known to be outside every sentence.
    std::uint64_t OtherBytes() const { return FOtherBytes; }

private:
    enum class State : std::uint8_t { Outside, Address, Body, AfterCr };

    const std::uint8_t* SkipOther(const std::uint8_t* At, const std::uint8_t* End);
    const std::uint8_t* ReadAddress(const std::uint8_t* At, const std::uint8_t* End);
    const std::uint8_t* ReadBody(const std::uint8_t* At, const std::uint8_t* End);
    const std::uint8_t* ReadAfterCr(const std::uint8_t* At);
    // The start at At was no sentence: its bytes so far are other bytes.
    void Abandon(const std::uint8_t* At);
    // The sentence ends before EndOffset; hands it to the sink.
    void Finished(std::uint64_t EndOffset, Faults Extra);
    // Keeps the unfinished sentence's bytes of this block for the next one.
    void KeepUnfinished(const std::uint8_t* BlockEnd);
    std::uint64_t OffsetOf(const std::uint8_t* At) const { return FOffset + static_cast<std::uint64_t>(At - FBlock); }

    Sink FOnSentence;
    State FState = State::Outside;
    const std::uint8_t* FBlock = nullptr;   // the block being fed, at FOffset
    std::uint64_t FOffset = 0;
    std::uint64_t FOtherBytes = 0;
    // The unfinished sentence.
    std::uint64_t FBegin = 0;
    std::size_t FAddressLength = 0;
    std::uint8_t FSum = 0;   // XOR of every byte after the start so far
    Faults FProblems;
    std::array<char, KeptSentenceLength> FKept{};   // its bytes from earlier blocks
    std::size_t FKeptSize = 0;
};

} // namespace nmea

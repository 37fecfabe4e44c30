#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One sentence as the reader found it in a byte stream.
namespace nmea {

// The longest sentence NMEA 0183 allows, from its '$' or '!' to its LF.
inline constexpr std::size_t MaxSentenceLength = 82;
// The reader keeps no sentence longer than this, CR LF included: one whose CR or LF
// has not come after KeptSentenceLength - 2 bytes is ended there (TooLong, NoCrLf),
// and what follows up to the next start is "other" bytes. It bounds the reader's
// memory and a run-away in binary noise.
inline constexpr std::size_t KeptSentenceLength = 256;

enum class SentenceKind : std::uint8_t {
    Parametric,     // '$' and a talker: $GPGGA
    Encapsulated,   // '!', as AIS sends its six-bit payloads: !AIVDM
    Proprietary,    // '$P' and a maker's code: $PGRME, $PMTK220
};

// What can be wrong with a sentence; a sentence may have several.
//
// ChecksumMissing  the text before its end does not finish with '*' and two hex
//                  digits (either letter case).
// ChecksumWrong    it does, and they differ from the XOR of the bytes between the
//                  start character and that '*'.
// TooLong          more than MaxSentenceLength bytes from the start to the end of
//                  the sentence, CR LF included.
// NonPrintable     a byte outside 0x20..0x7E between its address and its end (a
//                  TAB, a NUL, a byte of 0x80 or more). CR and LF end a sentence.
// NoCrLf           it ended otherwise than with CR LF: with an LF alone, a CR not
//                  followed by LF (the sentence ends after the CR and the next byte
//                  is read afresh), cut after KeptSentenceLength - 2 bytes, or at the
//                  end of the stream (Reader::Finish).
// Interrupted      a '$' or '!' came before it ended: the fault is the old
//                  sentence's, which ends just before the new start; the new one is
//                  read as any other. Implies the missing CR LF, so NoCrLf is not set.
enum class Fault : std::uint8_t {
    ChecksumMissing = 1U << 0,
    ChecksumWrong = 1U << 1,
    TooLong = 1U << 2,
    NonPrintable = 1U << 3,
    NoCrLf = 1U << 4,
    Interrupted = 1U << 5,
};

class Faults {
public:
    constexpr Faults() = default;
    constexpr Faults(Fault One) : FBits(static_cast<std::uint8_t>(One)) {}

    constexpr bool Has(Fault One) const { return (FBits & static_cast<std::uint8_t>(One)) != 0; }
    constexpr bool Any() const { return FBits != 0; }
    constexpr void Add(Fault One) { FBits = static_cast<std::uint8_t>(FBits | static_cast<std::uint8_t>(One)); }
    constexpr Faults operator|(Faults Other) const { return FromBits(FBits | Other.FBits); }
    constexpr std::uint8_t Bits() const { return FBits; }
    friend constexpr bool operator==(Faults, Faults) = default;

private:
    static constexpr Faults FromBits(unsigned Bits)
    {
        Faults faults;
        faults.FBits = static_cast<std::uint8_t>(Bits);
        return faults;
    }
    std::uint8_t FBits = 0;
};

constexpr Faults operator|(Fault One, Fault Other)
{
    return Faults(One) | Faults(Other);
}

// The faults in words, in the order above, joined by ", ": "checksum wrong, too
// long"; empty for none.
std::string Describe(Faults Problems);

// How a sentence is to be shown: a wrong checksum outranks every other fault.
enum class FaultClass : std::uint8_t { None, Checksum, Other };

struct Sentence {
    SentenceKind Kind = SentenceKind::Parametric;
    // Views into Text. The address between the start character and the first field
    // ("GPGGA", "PMTK220"); its talker ("GP", empty for a proprietary sentence) and
    // the rest ("GGA"; for a proprietary one the maker's three-letter code and what
    // follows it: "MTK220").
    std::string_view Address;
    std::string_view Talker;
    std::string_view Formatter;
    // Stream offsets since the reader's start or reset: [Begin, End).
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
    Faults Problems;
    // The two hex digits received; meaningful unless ChecksumMissing.
    std::uint8_t ReceivedChecksum = 0;
    // The XOR of the bytes between the start character and the checksum's '*' (or the
    // end, when there is no checksum).
    std::uint8_t ComputedChecksum = 0;
    // The sentence's bytes, CR LF included; valid only while the sink runs.
    std::string_view Text;

    FaultClass Class() const
    {
        if (Problems.Has(Fault::ChecksumWrong))
            return FaultClass::Checksum;
        return Problems.Any() ? FaultClass::Other : FaultClass::None;
    }
};

} // namespace nmea

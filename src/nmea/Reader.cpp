/*
 * Reads the stream as a state machine: Feed calls the function of the current state, which
 * consumes bytes, may change FState and returns where reading goes on. Positions are stream
 * offsets, so FBegin against FOffset tells whether the sentence lies in this block or partly in
 * FKept, which KeepUnfinished fills at each block's end. FSum is carried across blocks, and
 * Finished derives the checksum from it.
 */
#include "Reader.h"

#include "Checksum.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace nmea {
namespace {

constexpr std::size_t MinAddressLength = 3;
constexpr std::size_t MaxAddressLength = 10;
// Bytes before the CR LF: a sentence that reaches this many without its end is cut.
constexpr std::size_t BodyLimit = KeptSentenceLength - 2;

enum ByteClass : std::uint8_t {
    Printable,
    NotPrintable,
    Start,   // '$' '!'
    Cr,
    Lf,
    // Printable too; kept apart for the address.
    Upper,
    Digit,
    FieldMark,   // ',' '*'
};

// Later assignments overwrite earlier ones, so letters, digits, starts, field marks, CR and LF
// replace the printable and non-printable marks.
constexpr std::array<ByteClass, 256> MakeClasses()
{
    std::array<ByteClass, 256> classes{};
    for (std::size_t b = 0; b < classes.size(); ++b)
        classes[b] = b >= 0x20 && b <= 0x7E ? Printable : NotPrintable;
    for (std::size_t b = 'A'; b <= 'Z'; ++b)
        classes[b] = Upper;
    for (std::size_t b = '0'; b <= '9'; ++b)
        classes[b] = Digit;
    classes['$'] = classes['!'] = Start;
    classes[','] = classes['*'] = FieldMark;
    classes['\r'] = Cr;
    classes['\n'] = Lf;
    return classes;
}

constexpr std::array<ByteClass, 256> classes = MakeClasses();

// What a byte does in a sentence's body, as bits, so that the scan has one branch.
enum BodyByte : std::uint8_t {
    Goes = 0,
    GoesNotPrintable = 1,
    Ends = 2,   // CR, LF, '$', '!'
};

constexpr std::array<std::uint8_t, 256> MakeBodyBytes()
{
    std::array<std::uint8_t, 256> kinds{};
    for (std::size_t b = 0; b < kinds.size(); ++b) {
        const ByteClass c = classes[b];
        // Ends is a bit apart from GoesNotPrintable, so ReadBody can OR the kinds it passes and
        // test for the stop with one AND.
        kinds[b] = c == Start || c == Cr || c == Lf ? Ends : c == NotPrintable ? GoesNotPrintable : Goes;
    }
    return kinds;
}

constexpr std::array<std::uint8_t, 256> bodyBytes = MakeBodyBytes();

// The text between the start character and the CR LF (or whatever ended it).
std::string_view BodyOf(std::string_view Text)
{
    // Stripping LF and then CR handles CR LF, LF alone, CR alone and no end at all.
    Text.remove_prefix(1);
    if (!Text.empty() && Text.back() == '\n')
        Text.remove_suffix(1);
    if (!Text.empty() && Text.back() == '\r')
        Text.remove_suffix(1);
    return Text;
}

} // namespace

Reader::Reader(Sink OnSentence) : FOnSentence(std::move(OnSentence)) {}

void Reader::Feed(const std::uint8_t* Data, std::size_t Size)
{
    FBlock = Data;
    const std::uint8_t* at = Data;
    const std::uint8_t* const end = Data + Size;
    while (at < end) {
        switch (FState) {
        case State::Outside:
            at = SkipOther(at, end);
            break;
        case State::Address:
            at = ReadAddress(at, end);
            break;
        case State::Body:
            at = ReadBody(at, end);
            break;
        case State::AfterCr:
            at = ReadAfterCr(at);
            break;
        }
    }
    // This must come before FOffset moves on, since the copy works from pointers into this block.
    KeepUnfinished(end);
    FOffset += Size;
    FBlock = nullptr;
}

void Reader::Finish()
{
    if (FState == State::Address) {
        FOtherBytes += FOffset - FBegin;
        FState = State::Outside;
        FKeptSize = 0;
    } else if (FState != State::Outside) {
        Finished(FOffset, Fault::NoCrLf);
    }
}

void Reader::Reset()
{
    FState = State::Outside;
    FOffset = 0;
    FOtherBytes = 0;
    FKeptSize = 0;
}

const std::uint8_t* Reader::SkipOther(const std::uint8_t* At, const std::uint8_t* End)
{
    const std::uint8_t* start = std::find_if(At, End, [](std::uint8_t b) { return classes[b] == Start; });
    FOtherBytes += static_cast<std::uint64_t>(start - At);
    if (start == End)
        return End;
    FState = State::Address;
    FBegin = OffsetOf(start);
    FAddressLength = 0;
    FSum = 0;
    FProblems = {};
    FKeptSize = 0;
    return start + 1;
}

const std::uint8_t* Reader::ReadAddress(const std::uint8_t* At, const std::uint8_t* End)
{
    for (; At < End; ++At) {
        const ByteClass c = classes[*At];
        // Digits count only from the third address byte; an eleventh address byte falls through
        // and abandons the start.
        const bool addressByte = c == Upper || (c == Digit && FAddressLength >= 2);
        if (addressByte && FAddressLength < MaxAddressLength) {
            ++FAddressLength;
            FSum ^= *At;
            continue;
        }
        // The byte that ends the address is not consumed: ReadBody sums a ',' or '*', and after an
        // abandon a '$' there is seen again by SkipOther. "$GP," has two address bytes and is
        // abandoned.
        if (FAddressLength < MinAddressLength || (c != FieldMark && c != Cr && c != Lf)) {
            Abandon(At);
            return At;
        }
        FState = State::Body;
        return At;
    }
    return At;
}

const std::uint8_t* Reader::ReadBody(const std::uint8_t* At, const std::uint8_t* End)
{
    // Measured in stream offsets so that the limit holds across blocks; room reaches zero but
    // never less.
    const std::size_t room = BodyLimit - static_cast<std::size_t>(OffsetOf(At) - FBegin);
    const std::uint8_t* const stop = At + std::min(room, static_cast<std::size_t>(End - At));
    std::uint8_t sum = FSum;
    std::uint8_t seen = 0;
    for (; At < stop; ++At) {
        const std::uint8_t kind = bodyBytes[*At];
        if (kind & Ends)
            break;
        sum ^= *At;
        seen |= kind;
    }
    FSum = sum;
    if (seen & GoesNotPrintable)
        FProblems.Add(Fault::NonPrintable);
    if (At == End)
        return At;
    // The byte at the limit is still looked at, so a CR, LF or start there ends the sentence as
    // usual; only another byte cuts it.
    switch (classes[*At]) {
    case Cr:
        FState = State::AfterCr;
        return At + 1;
    case Lf:
        Finished(OffsetOf(At + 1), Fault::NoCrLf);
        return At + 1;
    case Start:
        // The new start is not consumed, so SkipOther begins the next sentence at it.
        Finished(OffsetOf(At), Fault::Interrupted);
        return At;
    default:   // no room left
        // The byte past the cut is left for SkipOther, which counts it and the rest up to the next
        // start as other bytes.
        Finished(OffsetOf(At), Fault::TooLong | Fault::NoCrLf);
        return At;
    }
}

const std::uint8_t* Reader::ReadAfterCr(const std::uint8_t* At)
{
    if (*At == '\n') {
        Finished(OffsetOf(At + 1), {});
        return At + 1;
    }
    // Not an LF: the sentence ends after the CR, and this byte, possibly a new block's first, is
    // read again outside.
    Finished(OffsetOf(At), Fault::NoCrLf);
    return At;
}

void Reader::Abandon(const std::uint8_t* At)
{
    FOtherBytes += OffsetOf(At) - FBegin;
    FState = State::Outside;
    FKeptSize = 0;
}

void Reader::Finished(std::uint64_t EndOffset, Faults Extra)
{
    const auto length = static_cast<std::size_t>(EndOffset - FBegin);
    std::string_view text;
    // A sentence begun in this block is a view of it; otherwise its earlier part is in FKept, and
    // this block's bytes up to EndOffset are appended, none when called from Finish.
    if (FBegin >= FOffset) {
        text = {reinterpret_cast<const char*>(FBlock) + (FBegin - FOffset), length};
    } else {
        const auto part = static_cast<std::size_t>(EndOffset - FOffset);
        std::copy_n(FBlock, part, FKept.begin() + static_cast<std::ptrdiff_t>(FKeptSize));
        text = {FKept.data(), length};
    }

    Sentence sentence;
    sentence.Begin = FBegin;
    sentence.End = EndOffset;
    sentence.Text = text;
    sentence.Address = text.substr(1, FAddressLength);
    const bool proprietary = text[0] == '$' && sentence.Address[0] == 'P';
    sentence.Kind = proprietary ? SentenceKind::Proprietary
                    : text[0] == '!' ? SentenceKind::Encapsulated
                                     : SentenceKind::Parametric;
    sentence.Talker = proprietary ? std::string_view() : sentence.Address.substr(0, 2);
    sentence.Formatter = sentence.Address.substr(proprietary ? 1 : 2);
    sentence.Problems = FProblems | Extra;
    // The reader cuts only at KeptSentenceLength; the standard's limit is checked here.
    if (length > MaxSentenceLength)
        sentence.Problems.Add(Fault::TooLong);

    const std::string_view body = BodyOf(text);
    const std::size_t n = body.size();
    const auto received = n >= 3 && body[n - 3] == '*' ? HexByte(body[n - 2], body[n - 1]) : std::nullopt;
    if (received) {
        sentence.ReceivedChecksum = *received;
        // FSum covers the whole body, "*hh" included; XORing out '*' and the two digits leaves the
        // sum up to the '*'.
        sentence.ComputedChecksum = static_cast<std::uint8_t>(FSum ^ '*' ^ body[n - 2] ^ body[n - 1]);
        if (sentence.ReceivedChecksum != sentence.ComputedChecksum)
            sentence.Problems.Add(Fault::ChecksumWrong);
    } else {
        sentence.ComputedChecksum = FSum;
        sentence.Problems.Add(Fault::ChecksumMissing);
    }

    // The state is cleared before the sink runs; Text may live in FKept, which the next sentence
    // overwrites.
    FState = State::Outside;
    FKeptSize = 0;
    FOnSentence(sentence);
}

void Reader::KeepUnfinished(const std::uint8_t* BlockEnd)
{
    if (FState == State::Outside)
        return;
    // Copies from the sentence's start when it began in this block, else from the block's start,
    // after what earlier blocks kept.
    const std::uint8_t* from = FBegin >= FOffset ? FBlock + (FBegin - FOffset) : FBlock;
    const auto size = static_cast<std::size_t>(BlockEnd - from);
    std::copy_n(from, size, FKept.begin() + static_cast<std::ptrdiff_t>(FKeptSize));
    FKeptSize += size;
}

} // namespace nmea

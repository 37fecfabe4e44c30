/*
 * Recognises sound NMEA sentences and damages them in four ways for --corrupt.
 * CorruptingSource::Next splits each piece from its inner source at CR LF and hands each part to
 * Pass. Pass counts the part, draws against the rate, and damages it only when it is sound, in a
 * kind chosen from the same SeededRandom. One generator drives both the draws and the details of
 * the damage, so a given seed damages the same sentences the same way.
 */
#include "Corruption.h"

#include "NmeaSentences.h"

#include <random>

namespace talker {
namespace {

// Counted with the leading '$' or '!' and the closing CR LF.
constexpr std::size_t longest = 82;
constexpr std::size_t checksumAndEnd = 5;   // "*hh\r\n"

bool Upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// Where the address ends (its ',' or '*'), or npos when it is not one.
std::size_t AddressEnd(std::string_view Sentence)
{
    // Letters are accepted from index 1, digits only from index 3, which keeps the first two
    // characters letters. The address must end at ',' or '*' with 3 to 10 characters. For
    // "$GPGGA,1" the scan stops at 6, which is returned.
    std::size_t at = 1;
    while (at < Sentence.size() && (Upper(Sentence[at]) || (at > 2 && Digit(Sentence[at]))))
        ++at;
    const bool delimited = at < Sentence.size() && (Sentence[at] == ',' || Sentence[at] == '*');
    return delimited && at >= 4 && at <= 11 ? at : std::string_view::npos;
}

} // namespace

std::string_view DamageName(Damage Kind)
{
    switch (Kind) {
    case Damage::WrongChecksum:
        return "wrong checksum";
    case Damage::MissingChecksum:
        return "missing checksum";
    case Damage::Cut:
        return "cut";
    case Damage::Overlong:
        return "overlong";
    }
    // Reached only for a value outside the four named ones.
    return "?";
}

bool Sound(std::string_view Sentence)
{
    const std::size_t size = Sentence.size();
    // Checks shape first, so the checksum is computed only for something that could be a sentence.
    if (size < 6 + checksumAndEnd || size > longest || (Sentence[0] != '$' && Sentence[0] != '!') ||
        !Sentence.ends_with("\r\n") || Sentence[size - checksumAndEnd] != '*' || AddressEnd(Sentence) == std::string_view::npos)
        return false;
    const std::string_view body = Sentence.substr(1, size - 1 - checksumAndEnd);
    for (const char c : body) {
        if (c < 0x20 || c > 0x7E || c == '$' || c == '!')
            return false;
    }
    // The two characters before CR LF must match the checksum of the body, which runs between the
    // start character and '*'.
    return Sentence.substr(size - 4, 2) == NmeaChecksum(body);
}

// Expects a sound sentence, as Pass makes sure, so star and AddressEnd are valid positions.
std::string Damaged(std::string_view Sentence, Damage Kind, SeededRandom& Random)
{
    const std::size_t star = Sentence.size() - checksumAndEnd;
    const std::string_view body = Sentence.substr(1, star - 1);
    std::string damaged(Sentence);
    switch (Kind) {
    case Damage::WrongChecksum: {
        // XOR with 1 to 255 always changes the value and keeps it within 0 to 255, so both hex
        // lookups stay in range. For example, "4F" XOR 0x01 gives 0x4E, written "4E".
        const int wrong = std::stoi(std::string(Sentence.substr(star + 1, 2)), nullptr, 16) ^ Random.Between(1, 255);
        static constexpr char hex[] = "0123456789ABCDEF";
        damaged[star + 1] = hex[wrong >> 4];
        damaged[star + 2] = hex[wrong & 15];
        break;
    }
    case Damage::MissingChecksum:
        // Takes out "*hh" and keeps CR LF.
        damaged.erase(star, 3);
        break;
    case Damage::Cut:
        // At least the address's end stays, so that a reader sees a sentence begun.
        damaged.resize(static_cast<std::size_t>(
            Random.Between(static_cast<int>(AddressEnd(Sentence)) + 1, static_cast<int>(star) + 2)));
        break;
    case Damage::Overlong: {
        // The field's length leaves one character for the added comma. With NmeaSentence's '*hh'
        // and CR LF, the result is exactly length long; its first character is swapped back to the
        // sentence's own '$' or '!'.
        const std::size_t length = static_cast<std::size_t>(Random.Between(longest + 1, longest + 40));
        std::string field(length - Sentence.size() - 1, '0');
        for (char& digit : field)
            digit = static_cast<char>('0' + Random.Between(0, 9));
        damaged = Sentence[0] + NmeaSentence(std::string(body) + "," + field).substr(1);
        break;
    }
    }
    return damaged;
}

std::uint64_t DamageSeed(std::optional<std::uint64_t> Seed)
{
    // A seed gives the same damage seed on every run. Without one, two entropy draws are joined
    // into 64 bits.
    if (Seed)
        return SeededRandom(*Seed ^ 0xC0DEDBADC0FFEEull).Next();
    std::random_device entropy;
    return (std::uint64_t{entropy()} << 32) ^ entropy();
}

CorruptingSource::CorruptingSource(std::unique_ptr<ByteSource> Inner, double Rate, std::uint64_t Seed,
                                   ReportLine Report)
    : FInner(std::move(Inner)), FRate(Rate), FRandom(Seed), FReport(std::move(Report))
{
}

std::string CorruptingSource::Next(Pacer* Line)
{
    const std::string piece = FInner->Next(Line);
    std::string passed;
    passed.reserve(piece.size() + 64);
    // A trailing part without CR LF is passed as a sentence of its own; it is never sound, so it
    // goes through unchanged.
    for (std::size_t from = 0; from < piece.size();) {
        const std::size_t end = piece.find("\r\n", from);
        const std::size_t next = end == std::string::npos ? piece.size() : end + 2;
        passed += Pass(std::string_view(piece).substr(from, next - from));
        from = next;
    }
    return passed;
}

std::string CorruptingSource::Pass(std::string_view Sentence)
{
    ++FSentences;
    // The rate draw comes first and is taken for every part, sound or not. FSentences counts every
    // part, so reported numbers are positions among all parts passed.
    if (!(FRandom.Uniform(0, 1) < FRate) || !Sound(Sentence))
        return std::string(Sentence);
    const auto kind = static_cast<Damage>(FRandom.Between(0, 3));
    std::string damaged = Damaged(Sentence, kind, FRandom);
    std::string_view shown = damaged;
    if (shown.ends_with("\r\n"))
        shown.remove_suffix(2);
    if (FReport)
        FReport("nmea-talker: damaged sentence " + std::to_string(FSentences) + ", " + std::string(DamageName(kind)) +
                ": " + std::string(shown));
    return damaged;
}

} // namespace talker

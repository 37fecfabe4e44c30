/*
 * Turns a sentence's fault flags into a short note for the user: FaultNote tests each Fault in a
 * fixed order and appends a phrase, with helpers spelling out the two checksums or the first
 * non-printable byte from the sentence itself.
 */
#include "FaultNote.h"

#include "Checksum.h"

#include <algorithm>

namespace nmea {

namespace {

std::string Hex(std::uint8_t Value)
{
    const std::array<char, 2> digits = HexDigits(Value);
    return std::string(digits.data(), digits.size());
}

std::string ChecksumNote(const Sentence& Item)
{
    return "checksum *" + Hex(Item.ReceivedChecksum) + ", computed *" + Hex(Item.ComputedChecksum);
}

// The first byte that made the sentence non-printable; CR and LF end it and are not one.
std::string NonPrintableNote(const Sentence& Item)
{
    const auto outside = std::find_if(Item.Text.begin(), Item.Text.end(), [](char Ch) {
        const auto byte = static_cast<unsigned char>(Ch);
        return (byte < 0x20 || byte > 0x7E) && byte != '\r' && byte != '\n';
    });
    // The flag can be set while Text holds no such byte; the note then names none.
    if (outside == Item.Text.end())
        return "a character outside the printable range";
    return "character 0x" + Hex(static_cast<std::uint8_t>(*outside)) + " outside the printable range";
}

} // namespace

std::string FaultNote(const Sentence& Item)
{
    std::string note;
    // The first part goes in bare and later ones after ", ": ChecksumMissing with NoCrLf gives "no
    // checksum, no CR LF at its end".
    auto add = [&note](const std::string& Part) { note += (note.empty() ? "" : ", ") + Part; };
    if (Item.Problems.Has(Fault::ChecksumMissing))
        add("no checksum");
    if (Item.Problems.Has(Fault::ChecksumWrong))
        add(ChecksumNote(Item));
    if (Item.Problems.Has(Fault::TooLong))
        add("longer than " + std::to_string(MaxSentenceLength) + " characters");
    if (Item.Problems.Has(Fault::NonPrintable))
        add(NonPrintableNote(Item));
    if (Item.Problems.Has(Fault::NoCrLf))
        add("no CR LF at its end");
    if (Item.Problems.Has(Fault::Interrupted))
        add("cut off by the next sentence");
    return note;
}

} // namespace nmea

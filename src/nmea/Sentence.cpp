/*
 * Describe walks its table in Fault's declared order and joins the names of the faults present:
 * ChecksumWrong and TooLong give "checksum wrong, longer than 82 characters".
 */
#include "Sentence.h"

#include <array>
#include <utility>

namespace nmea {

std::string Describe(Faults Problems)
{
    static constexpr std::array<std::pair<Fault, const char*>, 6> names{{
        {Fault::ChecksumMissing, "checksum missing"},
        {Fault::ChecksumWrong, "checksum wrong"},
        {Fault::TooLong, "longer than 82 characters"},
        {Fault::NonPrintable, "a character outside the printable range"},
        {Fault::NoCrLf, "no CR LF at its end"},
        {Fault::Interrupted, "a start before it ended"},
    }};
    std::string text;
    for (const auto& [fault, name] : names) {
        if (Problems.Has(fault))
            text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text;
}

} // namespace nmea

#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace nmea {

// The comma-separated fields of a sentence's text, the address first, without the
// start character, the checksum ("*hh" at its end) and the line end. Fields past the
// last (or past MaxFields) read as empty.
class Fields {
public:
    static constexpr std::size_t MaxFields = 40;

    explicit Fields(std::string_view SentenceText);

    std::size_t Size() const { return FSize; }
    std::string_view operator[](std::size_t Index) const { return Index < FSize ? FFields[Index] : std::string_view(); }

private:
    std::array<std::string_view, MaxFields> FFields{};
    std::size_t FSize = 0;
};

// Each of these gives nullopt for an empty field and for one that does not hold what
// it should, whole.
std::optional<double> DecimalField(std::string_view Field);
std::optional<int> IntegerField(std::string_view Field);
std::optional<char> LetterField(std::string_view Field);
// ddmm.mmmm and N or S, in degrees, south negative.
std::optional<double> LatitudeField(std::string_view Value, std::string_view Hemisphere);
// dddmm.mmmm and E or W, in degrees, west negative.
std::optional<double> LongitudeField(std::string_view Value, std::string_view Hemisphere);
// hhmmss or hhmmss.s...: the time since midnight, to the millisecond (more digits are
// cut off).
std::optional<std::chrono::milliseconds> TimeOfDayField(std::string_view Field);

} // namespace nmea

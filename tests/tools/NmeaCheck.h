#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An NMEA 0183 reader of the tests' own, written apart from the talker's generator so
// that a shared mistake cannot hide.
namespace nmea_check {

// What is wrong with one sentence, or empty when nothing is: it must be '$', a body
// free of '$', '*', CR and LF, '*', the XOR of the body's bytes as two upper-case hex
// digits, CR LF; at most 82 characters in all.
std::string FramingFault(std::string_view Sentence);

// The comma-separated fields of the body; the first is the address ("GPGGA").
std::vector<std::string> Fields(std::string_view Sentence);

// The sentences of a byte stream, each with its CR LF; an unfinished tail is left out.
std::vector<std::string> Lines(std::string_view Stream);

// Degrees (south and west negative) from ddmm.mmmm or dddmm.mmmm and its hemisphere
// letter; nullopt when either is malformed (60 minutes or more included).
std::optional<double> Latitude(const std::string& Value, const std::string& Hemisphere);
std::optional<double> Longitude(const std::string& Value, const std::string& Hemisphere);

// Seconds since midnight from hhmmss.ss; nullopt when malformed.
std::optional<double> TimeOfDay(const std::string& Value);

} // namespace nmea_check

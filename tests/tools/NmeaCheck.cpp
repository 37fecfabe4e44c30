/*
 * Checks and reads NMEA sentences for the tests. Lines cuts a byte stream at CR LF, and
 * FramingFault judges one sentence's frame and checksum. Fields splits its body at commas, and
 * Latitude, Longitude and TimeOfDay turn single fields into numbers. The two coordinate readers
 * share Coordinate and differ only in degree digits, hemisphere letters and limit.
 */
#include "NmeaCheck.h"

#include <cctype>
#include <cstdlib>

namespace nmea_check {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;   // lower case is not allowed either
}

bool AllDigits(std::string_view Text)
{
    for (char c : Text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    // An empty text counts as not digits, so an empty field fails every reader.
    return !Text.empty();
}

std::optional<double> Coordinate(const std::string& Value, const std::string& Hemisphere, std::size_t DegreeDigits,
                                 char Positive, char Negative, double Limit)
{
    // dd(d)mm.mmmm exactly
    if (Value.size() != DegreeDigits + 7 || Value[DegreeDigits + 2] != '.')
        return std::nullopt;
    // For "5432.1234" with two degree digits: degrees "54", minutes "32", fraction "1234"; the
    // angle is 54 + 32.1234 / 60 = 54.53539.
    const std::string degrees = Value.substr(0, DegreeDigits);
    const std::string minutes = Value.substr(DegreeDigits, 2);
    const std::string fraction = Value.substr(DegreeDigits + 3);
    if (!AllDigits(degrees) || !AllDigits(minutes) || !AllDigits(fraction) || std::atoi(minutes.c_str()) >= 60)
        return std::nullopt;
    const double angle = std::atoi(degrees.c_str()) + std::atof(Value.substr(DegreeDigits).c_str()) / 60;
    // The limit lets exactly 90 or 180 through but refuses e.g. "9000.5000". The hemisphere must
    // be one of the two letters and nothing more.
    if (angle > Limit || Hemisphere.size() != 1 || (Hemisphere[0] != Positive && Hemisphere[0] != Negative))
        return std::nullopt;
    return Hemisphere[0] == Negative ? -angle : angle;
}

} // namespace

std::string FramingFault(std::string_view Sentence)
{
    if (Sentence.size() > 82)
        return "longer than 82 characters: " + std::to_string(Sentence.size());
    // Six characters is the least a frame can hold: '$', '*', two hex digits, CR and LF.
    if (Sentence.size() < 6 || Sentence.front() != '$')
        return "does not start with '$'";
    if (Sentence.substr(Sentence.size() - 2) != "\r\n")
        return "does not end with CR LF";
    // The star sits five from the end, before two digits and CR LF; the body is everything between
    // '$' and it.
    const std::size_t star = Sentence.size() - 5;
    if (Sentence[star] != '*')
        return "no '*' before two checksum digits";
    const std::string_view body = Sentence.substr(1, star - 1);
    unsigned sum = 0;
    for (char c : body) {
        if (c == '$' || c == '*' || c == '\r' || c == '\n')
            return "reserved character in the body";
        // E.g. "$A*41\r\n": the body "A" XORs to 0x41, which the digits '4' and '1' give as 4 * 16
        // + 1.
        sum ^= static_cast<unsigned char>(c);
    }
    const int high = HexValue(Sentence[star + 1]);
    const int low = HexValue(Sentence[star + 2]);
    if (high < 0 || low < 0)
        return "checksum is not two upper-case hex digits";
    if (static_cast<unsigned>(high * 16 + low) != sum)
        return "checksum does not match";
    return {};
}

std::vector<std::string> Fields(std::string_view Sentence)
{
    std::vector<std::string> fields;
    const std::size_t star = Sentence.find('*');
    // Without a '*' the body runs to the end, so the last field keeps any CR LF.
    std::string_view body = Sentence.substr(1, star == std::string_view::npos ? std::string_view::npos : star - 1);
    for (;;) {
        const std::size_t comma = body.find(',');
        // Empty fields are kept, so "a,,b" gives three fields and a trailing comma gives a final
        // empty one; at least one field always comes back.
        fields.emplace_back(body.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        body.remove_prefix(comma + 1);
    }
}

std::vector<std::string> Lines(std::string_view Stream)
{
    std::vector<std::string> lines;
    for (std::size_t end; (end = Stream.find("\r\n")) != std::string_view::npos;) {
        // Each line keeps its CR LF. Bytes after the last CR LF are dropped, and an empty stream
        // gives no lines.
        lines.emplace_back(Stream.substr(0, end + 2));
        Stream.remove_prefix(end + 2);
    }
    return lines;
}

std::optional<double> Latitude(const std::string& Value, const std::string& Hemisphere)
{
    return Coordinate(Value, Hemisphere, 2, 'N', 'S', 90);
}

std::optional<double> Longitude(const std::string& Value, const std::string& Hemisphere)
{
    return Coordinate(Value, Hemisphere, 3, 'E', 'W', 180);
}

std::optional<double> TimeOfDay(const std::string& Value)
{
    if (Value.size() != 9 || Value[6] != '.' || !AllDigits(Value.substr(0, 6)) || !AllDigits(Value.substr(7)))
        return std::nullopt;
    const int hours = std::atoi(Value.substr(0, 2).c_str());
    const int minutes = std::atoi(Value.substr(2, 2).c_str());
    const double seconds = std::atof(Value.substr(4).c_str());
    if (hours > 23 || minutes > 59 || seconds >= 60)
        return std::nullopt;
    // E.g. "235959.99" gives 86399.99; seconds must stay below 60.
    return hours * 3600 + minutes * 60 + seconds;
}

} // namespace nmea_check

/*
 * Splits an NMEA sentence into comma-separated fields and reads single fields as values. The
 * Fields constructor strips the start character, line end and any "*hh", then stores views into
 * SentenceText, so that text must outlive the object. The free functions turn one field into a
 * decimal, integer, letter, signed angle or time of day. Each parser returns nullopt for an empty
 * or malformed field, so callers can treat both as absent.
 */
#include "Fields.h"

#include <charconv>

namespace nmea {
namespace {

// An empty text counts as all digits, so a missing fraction passes; callers check lengths
// themselves.
bool AllDigits(std::string_view Text)
{
    for (const char c : Text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

template <typename Number>
std::optional<Number> WholeNumber(std::string_view Text)
{
    Number value{};
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // The whole text must be consumed: "12a" stops before 'a', and out-of-range values report an
    // error, both giving nullopt.
    if (Text.empty() || error != std::errc() || end != Text.data() + Text.size())
        return std::nullopt;
    return value;
}

// Degrees and minutes (dd or ddd, then mm.mmmm) with their hemisphere letter.
std::optional<double> Angle(std::string_view Value, std::string_view Hemisphere, std::size_t DegreeDigits,
                            char Positive, char Negative, double Limit)
{
    const std::size_t point = Value.find('.');
    const std::string_view whole = Value.substr(0, point);
    // from_chars would also take an exponent in the minutes' fraction.
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : Value.substr(point + 1);
    // The part before the point must be exactly the degree digits plus two minute digits: latitude
    // "4807.038" gives "4807".
    if (whole.size() != DegreeDigits + 2 || !AllDigits(whole) || !AllDigits(fraction) || Hemisphere.size() != 1 ||
        (Hemisphere[0] != Positive && Hemisphere[0] != Negative))
        return std::nullopt;
    const auto degrees = WholeNumber<int>(whole.substr(0, DegreeDigits));
    // Minutes are read with their fraction: "4807.038" with N gives 48 + 7.038 / 60, about
    // 48.1173.
    const auto minutes = WholeNumber<double>(Value.substr(DegreeDigits));
    if (!degrees || !minutes || *minutes >= 60)
        return std::nullopt;
    const double angle = *degrees + *minutes / 60;
    if (angle > Limit)
        return std::nullopt;
    return Hemisphere[0] == Negative ? -angle : angle;
}

} // namespace

Fields::Fields(std::string_view SentenceText)
{
    std::string_view body = SentenceText.substr(SentenceText.empty() ? 0 : 1);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.remove_suffix(1);
    // The checksum is cut off unread; its digits are not checked here.
    if (body.size() >= 3 && body[body.size() - 3] == '*')
        body.remove_suffix(3);

    std::size_t begin = 0;
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != ',')
            continue;
        FFields[FSize++] = body.substr(begin, at - begin);
        begin = at + 1;
        // With one slot left, the last field runs to the next comma and the rest is dropped, so at
        // most MaxFields are stored.
        if (FSize + 1 == MaxFields) {
            body = body.substr(0, body.find(',', begin));
            break;
        }
    }
    FFields[FSize++] = body.substr(begin);
}

std::optional<double> DecimalField(std::string_view Field)
{
    // from_chars takes "inf", "nan" and exponents, none of which a field means, but no
    // '+': one is taken off here, and must not leave a second sign behind.
    if (Field.find_first_not_of("+-.0123456789") != std::string_view::npos)
        return std::nullopt;
    const bool plus = !Field.empty() && Field[0] == '+';
    if (plus && Field.substr(1).starts_with('-'))
        return std::nullopt;
    return WholeNumber<double>(Field.substr(plus ? 1 : 0));
}

std::optional<int> IntegerField(std::string_view Field)
{
    // from_chars takes '-' but not '+' for integers, so "+5" gives nullopt here, unlike in
    // DecimalField.
    return WholeNumber<int>(Field);
}

std::optional<char> LetterField(std::string_view Field)
{
    if (Field.size() != 1)
        return std::nullopt;
    return Field[0];
}

std::optional<double> LatitudeField(std::string_view Value, std::string_view Hemisphere)
{
    return Angle(Value, Hemisphere, 2, 'N', 'S', 90);
}

std::optional<double> LongitudeField(std::string_view Value, std::string_view Hemisphere)
{
    return Angle(Value, Hemisphere, 3, 'E', 'W', 180);
}

std::optional<std::chrono::milliseconds> TimeOfDayField(std::string_view Field)
{
    const std::string_view whole = Field.substr(0, 6);
    if (whole.size() != 6 || !AllDigits(whole))
        return std::nullopt;
    std::string_view fraction;
    if (Field.size() > 6) {
        if (Field[6] != '.' || !AllDigits(Field.substr(7)))
            return std::nullopt;
        // Digits past the third are ignored, not rounded: "123519.4567" gives 456 ms.
        fraction = Field.substr(7, 3);
    }
    const int hours = (whole[0] - '0') * 10 + (whole[1] - '0');
    const int minutes = (whole[2] - '0') * 10 + (whole[3] - '0');
    const int seconds = (whole[4] - '0') * 10 + (whole[5] - '0');
    if (hours > 23 || minutes > 59 || seconds > 60)   // 60: a leap second
        return std::nullopt;
    int milliseconds = 0;
    for (std::size_t i = 0; i < 3; ++i)
        milliseconds = milliseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // "123519.5" gives 45319500 ms; "235960" gives 86400000, a full day.
    return std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds) +
           std::chrono::milliseconds(milliseconds);
}

} // namespace nmea

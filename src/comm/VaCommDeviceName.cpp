#include "VaComm.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <string_view>

namespace {

// No path is longer: a wider number cannot be what the pattern meant.
constexpr std::size_t maxWidth = PATH_MAX;

// The port number in at least Width characters: padded with zeros when the width
// starts with 0, as printf does, else with spaces.
std::string PaddedNumber(TVaPortInt PortNum, std::size_t Width, bool ZeroPad)
{
    const std::string number = std::to_string(PortNum);
    if (number.size() >= Width)
        return number;
    return std::string(Width - number.size(), ZeroPad ? '0' : ' ') + number;
}

// The width of a "%<width>d" that starts at Pos, and the position of its 'd'; none
// when the sequence is anything else or too wide.
bool ReadNumberSpec(std::string_view Pattern, std::size_t Pos, std::size_t& Width, std::size_t& End)
{
    End = Pos + 1;
    while (End < Pattern.size() && std::isdigit(static_cast<unsigned char>(Pattern[End])))
        ++End;
    if (End >= Pattern.size() || Pattern[End] != 'd')
        return false;
    const std::string_view digits = Pattern.substr(Pos + 1, End - Pos - 1);
    Width = 0;
    if (digits.empty())
        return true;
    const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), Width);
    return error == std::errc() && Width <= maxWidth;
}

} // namespace

std::string FormatDeviceName(const std::string& Pattern, TVaPortInt PortNum)
{
    std::string path;
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] != '%') {
            path += Pattern[i];
            continue;
        }
        if (i + 1 < Pattern.size() && Pattern[i + 1] == '%') {
            path += '%';
            ++i;
            continue;
        }
        std::size_t width = 0, end = 0;
        if (ReadNumberSpec(Pattern, i, width, end)) {
            path += PaddedNumber(PortNum, width, Pattern[i + 1] == '0');
            i = end;
            continue;
        }
        path += '%';
    }
    return path;
}

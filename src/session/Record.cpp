/*
 * Reads and writes the lines of a session file: a 24-character UTC time, a space, the record's
 * Kind as its mark character and, if there are bytes, a space and the bytes escaped by
 * EscapeBytes. ParseTime accepts only the fixed form FormatTime writes, checking each separator by
 * position before reading the numbers. ParseRecord skips blank lines and '#' notes, such as the
 * one HeadingLine builds, and throws FormatError that says what it found for any other line that
 * is not a record.
 */
#include "Record.h"

#include "Escape.h"

#include <charconv>
#include <cstdio>

namespace session {

namespace {

constexpr std::size_t TimeLength = 24;   // 2026-12-16T14:03:07.412Z

// The decimal number of Text, which must be all digits.
std::optional<int> Number(std::string_view Text)
{
    int value = 0;
    // from_chars takes a leading '-' for an int, so a sign is refused here; a field such as "-1"
    // would otherwise pass as a number.
    if (Text.empty() || Text.front() == '-' || Text.front() == '+')
        return std::nullopt;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // end must reach the end of Text, so "1a" fails; a number too large for int fails with
    // result_out_of_range.
    if (error != std::errc() || end != Text.data() + Text.size())
        return std::nullopt;
    return value;
}

} // namespace

Time Now()
{
    return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

std::string FormatTime(Time At)
{
    using namespace std::chrono;
    // floor, not truncation, so At - day always lies in [0, 24h) and the clock fields stay
    // non-negative for times before 1970 too.
    const auto day = floor<days>(At);
    const year_month_day date{day};
    const hh_mm_ss clock{At - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

std::optional<Time> ParseTime(std::string_view Text)
{
    using namespace std::chrono;
    // The separators sit at fixed places (4, 7, 10, 13, 16, 19, 23), so once they and the length
    // match, each substr below is exactly a field's digits.
    if (Text.size() != TimeLength || Text[4] != '-' || Text[7] != '-' || Text[10] != 'T' || Text[13] != ':' ||
        Text[16] != ':' || Text[19] != '.' || Text[23] != 'Z')
        return std::nullopt;
    const auto y = Number(Text.substr(0, 4)), mo = Number(Text.substr(5, 2)), d = Number(Text.substr(8, 2));
    const auto h = Number(Text.substr(11, 2)), mi = Number(Text.substr(14, 2)), s = Number(Text.substr(17, 2));
    const auto ms = Number(Text.substr(20, 3));
    // The clock's ranges are checked here; milliseconds have three digits, so at most 999. A
    // second of 60 is refused.
    if (!y || !mo || !d || !h || !mi || !s || !ms || *h > 23 || *mi > 59 || *s > 59)
        return std::nullopt;
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    // Month and day are checked against the calendar here: "2026-02-30" passes the digit checks
    // but fails ok().
    if (!date.ok())
        return std::nullopt;
    return Time{sys_days{date}} + hours{*h} + minutes{*mi} + seconds{*s} + milliseconds{*ms};
}

std::string FormatRecord(const Record& Item)
{
    std::string line = FormatTime(Item.At);
    line += ' ';
    // Kind's value is its mark character itself.
    line += static_cast<char>(Item.Kind);
    // With no bytes the line ends at the mark, with no trailing space; ParseRecord reads such a
    // line as a record with empty bytes.
    if (!Item.Bytes.empty()) {
        line += ' ';
        line += EscapeBytes(Item.Bytes);
    }
    return line;
}

std::optional<Record> ParseRecord(std::string_view Line)
{
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    if (Line.empty())
        return std::nullopt;
    if (Line.front() == '#') {
        // Where lines end with CR alone, a note would swallow the records after it.
        if (const auto cr = Line.find('\r'); cr != std::string_view::npos)
            throw FormatError("a CR at column " + std::to_string(cr + 1) +
                              ", inside the line: lines that end with CR alone are not taken");
        return std::nullopt;
    }
    // A line shorter than TimeLength gives a shorter view here, which ParseTime refuses by its
    // length.
    const auto at = ParseTime(Line.substr(0, TimeLength));
    if (!at)
        throw FormatError("a line that starts with neither a time nor '#'");
    // TimeLength + 2 characters are the least a record has: the time, a space and the mark.
    if (Line.size() < TimeLength + 2 || Line[TimeLength] != ' ')
        throw FormatError("no '<', '>' or '#' after the time");
    const char kind = Line[TimeLength + 1];
    if (kind != '<' && kind != '>' && kind != '#')
        throw FormatError(std::string("'") + kind + "' after the time instead of '<', '>' or '#'");
    Record item{*at, static_cast<Kind>(kind), {}};
    if (Line.size() > TimeLength + 2) {
        // Everything after "time mark " is the escaped bytes, so a second space is the only
        // separator checked.
        if (Line[TimeLength + 2] != ' ')
            throw FormatError("no space after the record's mark");
        item.Bytes = UnescapeBytes(Line.substr(TimeLength + 3));
    }
    return item;
}

std::string HeadingLine(std::string_view Version, std::string_view About)
{
    std::string line = "# talmorin-terminal ";
    // The version is escaped as well, so neither text can break the heading line.
    line += EscapeBytes(Version);
    line += " session";
    if (!About.empty()) {
        line += ", ";
        line += EscapeBytes(About);
    }
    return line;
}

} // namespace session

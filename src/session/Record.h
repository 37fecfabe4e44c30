#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace session {

// UTC to the millisecond, as records carry it.
using Time = std::chrono::sys_time<std::chrono::milliseconds>;

// The system clock now, to the millisecond.
Time Now();

enum class Kind : char {
    Received = '<',
    Sent = '>',
    Event = '#'
};

// One line of a session file: bytes that came or went, or an event of the port.
struct Record {
    Time At;
    session::Kind Kind = Kind::Received;
    // The bytes as they came or went; for an event its text ("device gone").
    std::string Bytes;

    bool operator==(const Record&) const = default;
};

// "2026-12-16T14:03:07.412Z".
std::string FormatTime(Time At);
// FormatTime's text back; nullopt for anything else (also a date that does not exist).
std::optional<Time> ParseTime(std::string_view Text);

// The record's line without its '\n': "2026-12-16T14:03:07.412Z < $GPGGA,...\x0D\x0A".
std::string FormatRecord(const Record& Item);

// A line of a session file (without its '\n'; a '\r' before it is ignored). nullopt
// for a blank line and for a line of notes, which starts with '#': the file's heading.
// Throws FormatError for anything else that is not a record, and for a note with a CR
// inside.
std::optional<Record> ParseRecord(std::string_view Line);

// The file's first line: "# talmorin-terminal 0.1 session, COM7 (/dev/pts/3), 38400
// 8N1, flow none". About is escaped as record texts are.
std::string HeadingLine(std::string_view Version, std::string_view About);

} // namespace session

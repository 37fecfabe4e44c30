/*
 * Frames a typed command: Covered picks out what the checksum spans, TypedChecksumOf checks a
 * trailing "*hh" against it, and FrameCommand adds any missing '$', checksum and CR LF.
 */
#include "Command.h"

#include "Checksum.h"

namespace nmea {
namespace {

bool HasStart(std::string_view Line)
{
    return !Line.empty() && (Line.front() == '$' || Line.front() == '!');
}

// The text the checksum covers: after the start character, before any typed "*hh".
std::string_view Covered(std::string_view Line, bool WithTypedChecksum)
{
    Line.remove_prefix(HasStart(Line) ? 1 : 0);
    if (WithTypedChecksum)
        Line.remove_suffix(3);
    return Line;
}

} // namespace

std::optional<TypedChecksum> TypedChecksumOf(std::string_view Line)
{
    const std::size_t n = Line.size();
    if (n < 3 || Line[n - 3] != '*')
        return std::nullopt;
    const auto typed = HexByte(Line[n - 2], Line[n - 1]);
    if (!typed)
        return std::nullopt;
    return TypedChecksum{*typed, Checksum(Covered(Line, true))};
}

std::string FrameCommand(std::string_view Line)
{
    std::string framed;
    framed.reserve(Line.size() + 6);
    if (!HasStart(Line))
        framed += '$';
    framed += Line;
    if (!TypedChecksumOf(Line)) {
        // Checksummed from Line, not from framed, so a '$' added above stays outside the sum.
        const auto digits = HexDigits(Checksum(Covered(Line, false)));
        framed += '*';
        framed.append(digits.data(), digits.size());
    }
    framed += "\r\n";
    return framed;
}

} // namespace nmea

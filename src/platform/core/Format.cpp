/*
 * Builds message text from a printf-like format. Each %[-][width]type takes the next argument,
 * with types d, u, x and s in either case, and %% gives a percent sign. A malformed directive, a
 * type the argument does not hold, or too few arguments raise EConvertError; extra arguments are
 * ignored. QuoteFormatText prepares literal text for use as a format.
 */
#include "Format.h"

#include "Exceptions.h"

#include <cctype>
#include <vector>

namespace {

std::string InvalidFormat(std::string_view Fmt)
{
    return "Format '" + std::string(Fmt) + "' invalid or incompatible with argument";
}

// Wider than any message could use, yet small enough to be made without fail.
constexpr std::size_t maxWidth = 1 << 16;

// Reads the width that starts at Pos (0 when there is none) and moves Pos past it.
std::size_t ReadWidth(std::string_view Fmt, std::size_t& Pos)
{
    std::size_t width = 0;
    while (Pos < Fmt.size() && std::isdigit(static_cast<unsigned char>(Fmt[Pos]))) {
        width = width * 10 + static_cast<std::size_t>(Fmt[Pos++] - '0');
        // Checked at every digit, so that a long run of them cannot wrap around.
        if (width > maxWidth)
            throw EConvertError(InvalidFormat(Fmt));
    }
    return width;
}

// Pads with spaces only, also for "%05d", whose leading 0 is read as part of the width. A text at
// least Width long is left as it is.
std::string Pad(std::string Text, bool LeftAlign, std::size_t Width)
{
    if (Text.size() >= Width)
        return Text;
    const std::string fill(Width - Text.size(), ' ');
    return LeftAlign ? Text + fill : fill + Text;
}

std::string Convert(char Type, const FormatArg& Arg, std::string_view Fmt)
{
    const auto& value = Arg.Value();
    if (Type == 's') {
        if (const auto* text = std::get_if<std::string>(&value))
            return *text;
        throw EConvertError(InvalidFormat(Fmt));
    }
    const auto* number = std::get_if<std::int64_t>(&value);
    if (!number)
        throw EConvertError(InvalidFormat(Fmt));
    if (Type == 'd')
        return std::to_string(*number);
    // u and x keep the low 32 bits, so -1 gives "4294967295" and "FFFFFFFF". The do-while loop
    // writes "0" for zero.
    if (Type == 'u')
        return std::to_string(static_cast<std::uint32_t>(*number));
    static const char digits[] = "0123456789ABCDEF";
    auto bits = static_cast<std::uint32_t>(*number);
    std::string hex;
    do {
        hex.insert(hex.begin(), digits[bits & 0xF]);
        bits >>= 4;
    } while (bits);
    return hex;
}

} // namespace

std::string Format(std::string_view Fmt, std::initializer_list<FormatArg> Args)
{
    const std::vector<FormatArg> args(Args);
    std::size_t next = 0;
    std::string out;
    out.reserve(Fmt.size() + 32);
    for (std::size_t i = 0; i < Fmt.size(); ++i) {
        if (Fmt[i] != '%') {
            out += Fmt[i];
            continue;
        }
        std::size_t j = i + 1;
        if (j < Fmt.size() && Fmt[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        const bool leftAlign = j < Fmt.size() && Fmt[j] == '-';
        if (leftAlign)
            ++j;
        const std::size_t width = ReadWidth(Fmt, j);
        // A lone % at the end, or "%-" or "%12" with nothing after, has no type and is refused.
        if (j >= Fmt.size())
            throw EConvertError(InvalidFormat(Fmt));
        const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(Fmt[j])));
        if (type != 'd' && type != 'u' && type != 'x' && type != 's')
            throw EConvertError(InvalidFormat(Fmt));
        if (next >= args.size())
            throw EConvertError(InvalidFormat(Fmt));
        out += Pad(Convert(type, args[next++], Fmt), leftAlign, width);
        // Jumps past the type; the loop's ++i then moves on to the next character. For "[%-4d]"
        // with 7 the result is "[7   ]".
        i = j;
    }
    return out;
}

std::string QuoteFormatText(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        out += c;
        // Doubling turns "50%" into "50%%", which Format gives back as "50%".
        if (c == '%')
            out += '%';
    }
    return out;
}

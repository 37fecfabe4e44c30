/*
 * Converts between single bytes and UTF-16 through Windows-1252. Only 0x80..0x9F differ from the
 * byte's own value, so both directions look that range up in HighControls and pass everything else
 * through unchanged.
 */
#include "CodePage.h"

#include <array>

namespace codepage {

namespace {

// 0x80..0x9F; the undefined bytes map to their own value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

char16_t ToUnicode(std::uint8_t Byte) noexcept
{
    if (Byte >= 0x80 && Byte <= 0x9F)
        return HighControls[Byte - 0x80];
    return Byte;
}

int FromUnicode(char16_t Ch) noexcept
{
    if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF))
        return Ch;
    // Characters outside the pass-through ranges are searched for in the table. One it lacks, such
    // as U+4E2D, gives -1 and narrows to '?'.
    for (std::size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == Ch)
            return static_cast<int>(0x80 + i);
    return -1;
}

std::u16string Widen(std::string_view Bytes)
{
    std::u16string text(Bytes.size(), u'\0');
    for (std::size_t i = 0; i < Bytes.size(); ++i)
        text[i] = ToUnicode(static_cast<std::uint8_t>(Bytes[i]));
    return text;
}

char NarrowChar(char16_t Ch) noexcept
{
    const int byte = FromUnicode(Ch);
    return static_cast<char>(byte < 0 ? '?' : byte);
}

} // namespace codepage

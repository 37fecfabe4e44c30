#include "PrintableText.h"

#include <algorithm>
#include <array>

namespace {

struct Range {
    char32_t First;
    char32_t Last;
};

// Unicode's format characters (category Cf), its line and paragraph separators, and
// its default-ignorable code points (fillers, variation selectors and the like, which
// show nothing): sorted, not overlapping.
constexpr std::array<Range, 25> invisible{{{0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},
                                           {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
                                           {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
                                           {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
                                           {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
                                           {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
                                           {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
                                           {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
                                           {0xE0000, 0xE0FFF}}};

bool Hidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
           std::any_of(invisible.begin(), invisible.end(), [c](Range r) { return c >= r.First && c <= r.Last; });
}

struct Decoded {
    char32_t Code;
    std::size_t Length; // 0: the bytes at the start are no UTF-8
};

// The character UTF-8 encodes at the start of Text. Overlong forms, surrogates, code
// points beyond U+10FFFF and sequences cut short are no UTF-8.
Decoded DecodeFirst(std::string_view Text)
{
    const auto lead = static_cast<unsigned char>(Text[0]);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || Text.size() < length)
        return {0, 0};
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(Text[i]);
        if ((next & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (next & 0x3F);
    }
    constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, length};
}

// "\x1B", "\u202E", "\U000E0001": Prefix and Value in Digits hexadecimal digits.
std::string Escape(const char* Prefix, char32_t Value, int Digits)
{
    std::string text = Prefix;
    for (int shift = 4 * (Digits - 1); shift >= 0; shift -= 4)
        text += "0123456789ABCDEF"[(Value >> shift) & 0xF];
    return text;
}

} // namespace

std::string PrintableText(std::string_view Text)
{
    std::string shown;
    shown.reserve(Text.size());
    while (!Text.empty()) {
        const Decoded c = DecodeFirst(Text);
        if (c.Length == 0) {
            shown += Escape("\\x", static_cast<unsigned char>(Text[0]), 2);
            Text.remove_prefix(1);
            continue;
        }
        if (!Hidden(c.Code))
            shown.append(Text.substr(0, c.Length));
        else if (c.Code < 0x80)
            shown += Escape("\\x", c.Code, 2);
        else if (c.Code <= 0xFFFF)
            shown += Escape("\\u", c.Code, 4);
        else
            shown += Escape("\\U", c.Code, 8);
        Text.remove_prefix(c.Length);
    }
    return shown;
}

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The code page that stands for the system's ANSI code page: Windows-1252. Bytes are
// widened to UTF-16 and narrowed back through it, so every byte survives the trip.
namespace codepage {

// The character a byte stands for. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) widen to the C1 control of the same value.
char16_t ToUnicode(std::uint8_t Byte) noexcept;

// The byte of a character, or -1 when the code page has none for it.
int FromUnicode(char16_t Ch) noexcept;

// Widens a byte string.
std::u16string Widen(std::string_view Bytes);

// The byte a character is sent as: its byte in the code page, or '?' when it has none.
char NarrowChar(char16_t Ch) noexcept;

} // namespace codepage

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// One argument of Format: an integer or a text.
class FormatArg {
public:
    FormatArg(int v) : FValue(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : FValue(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : FValue(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned long v) : FValue(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : FValue(static_cast<std::int64_t>(v)) {}
    FormatArg(const char* v) : FValue(std::string(v)) {}
    FormatArg(std::string v) : FValue(std::move(v)) {}
    FormatArg(std::string_view v) : FValue(std::string(v)) {}

    const std::variant<std::int64_t, std::string>& Value() const { return FValue; }

private:
    std::variant<std::int64_t, std::string> FValue;
};

// The run-time library's message formatting: %d, %u, %x and %s take the arguments in
// order, with an optional width up to 65536 ("%5d", "%-8s"); %% is a per-cent sign.
// A specifier that does not match its argument, a wider width, or an argument that
// is missing, raises EConvertError. Arguments are only ever inserted, never read as
// formats.
std::string Format(std::string_view Fmt, std::initializer_list<FormatArg> Args);

// Doubles every per-cent sign, so that Text passes through a later Format unchanged.
std::string QuoteFormatText(std::string_view Text);

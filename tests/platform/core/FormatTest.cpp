/*
 * Tests Format, which fills printf-style placeholders in order from a list of FormatArg values. It
 * raises EConvertError on missing or mismatched arguments and on widths it cannot make.
 * QuoteFormatText protects text so that it passes through a second Format unchanged.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* Fmt;
    std::vector<FormatArg> Args;
    const char* Expected;
};

// Names each parameterised case in gtest output by its format string.
std::ostream& operator<<(std::ostream& out, const FormatCase& c)
{
    return out << c.Fmt;
}

class FormatCases : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatCases, FillsPlaceholdersInOrder)
{
    const FormatCase& c = GetParam();
    std::string result;
    // Format takes a brace list, so the vector is spread by hand; no case has more than two
    // arguments.
    switch (c.Args.size()) {
    case 0: result = Format(c.Fmt, {}); break;
    case 1: result = Format(c.Fmt, {c.Args[0]}); break;
    default: result = Format(c.Fmt, {c.Args[0], c.Args[1]}); break;
    }
    EXPECT_EQ(result, c.Expected);
}

// Surplus arguments are ignored, %x gives upper-case digits, and %u reads -1 as 4294967295.
// Percent signs inside a %s argument are copied, not expanded.
INSTANTIATE_TEST_SUITE_P(
    Messages, FormatCases,
    testing::Values(FormatCase{"Error writing dcb (%d), %s", {22, "Invalid argument"}, "Error writing dcb (22), Invalid argument"},
                    FormatCase{"no placeholders", {2, "ignored"}, "no placeholders"},
                    FormatCase{"100%% sure", {}, "100% sure"},
                    FormatCase{"[%5d]", {42}, "[   42]"},
                    FormatCase{"[%-4s]", {"ab"}, "[ab  ]"},
                    FormatCase{"%x", {255}, "FF"},
                    FormatCase{"%u", {-1}, "4294967295"},
                    FormatCase{"%s", {"%d %s %n"}, "%d %s %n"}));

TEST(Format, RaisesOnMissingOrMismatchedArguments)
{
    // Too few arguments, a string for %d, a number for %s or %n, and a lone trailing percent each
    // raise rather than return partial text.
    EXPECT_THROW(Format("%d and %d", {1}), EConvertError);
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%s", {5}), EConvertError);
    EXPECT_THROW(Format("%n", {5}), EConvertError);
    EXPECT_THROW(Format("ends in %", {}), EConvertError);
}

class TooWideFormats : public testing::TestWithParam<const char*> {};

// Each would otherwise ask for more memory than there is, or wrap round to a width
// it never said.
TEST_P(TooWideFormats, RaiseEConvertError)
{
    EXPECT_THROW(Format(GetParam(), {7}), EConvertError);
}

// Each of these raises. Some widths are just past 65536. Others overflow 64 bits:
// 18446744073709551621 is 2^64 + 5 and would wrap to 5. One has leading zeros before 65537, and
// one asks for a huge precision.
INSTANTIATE_TEST_SUITE_P(Widths, TooWideFormats,
                         testing::Values("%65537d", "%10000000000d", "%9999999999999999999d",
                                         "%18446744073709551621d", "%-18446744073709551621d",
                                         "%00000000000000000000000000000000000000065537d", "%.10000000000d"));

TEST(Format, TheWidestWidthIsMade)
{
    // 65536 is the widest width accepted: the result is exactly that long, with the digit at the
    // right end.
    const std::string text = Format("%65536d", {7});
    EXPECT_EQ(text.size(), 65536u);
    EXPECT_EQ(text.back(), '7');
    // Zeros in front of the width are neither a zero-fill flag nor extra width: the result is
    // padded with spaces to 5.
    EXPECT_EQ(Format("%000005d", {7}), "    7") << "leading zeros add no width";
}

TEST(Format, QuotedTextSurvivesASecondFormat)
{
    const std::string path = "/dev/odd%s%d%%name";
    // The quoted path keeps its percent signs literal, so "once" has no live placeholders left.
    // Formatting it again ignores both arguments and leaves the path as it was.
    const std::string once = Format("Specified device not found (%s).", {QuoteFormatText(path)});
    EXPECT_EQ(Format(once, {2, "No such file or directory"}), "Specified device not found (/dev/odd%s%d%%name).");
}

} // namespace

#include "platform/core/PrintableText.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// NamedCase carries the case name that CaseName turns into each test's name.
struct Shown : testing_support::NamedCase {
    std::string Text;
    std::string Printed;
};

class PrintableTextCase : public testing::TestWithParam<Shown> {};

TEST_P(PrintableTextCase, EscapesWhatCouldHideOrReorderTextAndKeepsTheRest)
{
    // Backslashes already in the text are not doubled, as the Backslash case shows.
    EXPECT_EQ(PrintableText(GetParam().Text), GetParam().Printed);
    // Escapes are printable ASCII, so a second pass must leave them alone; this is why a doubled
    // backslash is never needed.
    EXPECT_EQ(PrintableText(GetParam().Printed), GetParam().Printed) << "printable text stays as it is";
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTextCase,
    testing::Values(
        Shown{{"PlainPath"}, "/dev/pts/3", "/dev/pts/3"},
        Shown{{"Empty"}, "", ""},
        Shown{{"AccentsAndUmlauts"}, "caf\u00E9 \u00DC-blox \u65E5\u672C", "caf\u00E9 \u00DC-blox \u65E5\u672C"},
        Shown{{"Emoji"}, "GPS \U0001F6F0", "GPS \U0001F6F0"},
        Shown{{"Backslash"}, "C:\\dev", "C:\\dev"},
        Shown{{"NewlineSplitsNoLine"}, "/dev/pts/3\nCOM9 -> /dev/ttyS0", "/dev/pts/3\\x0ACOM9 -> /dev/ttyS0"},
        Shown{{"WholeEscapeSequence"}, "GNSS\x1B[31m red\x1B[0m", "GNSS\\x1B[31m red\\x1B[0m"},
        Shown{{"OtherControls"}, "a\tb\rc\a\x7F"s + '\0' + "d", "a\\x09b\\x0Dc\\x07\\x7F\\x00d"},
        Shown{{"C1Controls"}, "\u0085\u009B31m", "\\u0085\\u009B31m"},
        Shown{{"RightToLeftOverride"}, "/dev/\u202Etxt.exe", "/dev/\\u202Etxt.exe"},
        Shown{{"BidiMarksAndIsolates"}, "\u200E\u200F\u061C\u2066\u2067\u2068\u2069\u202A\u202C",
              "\\u200E\\u200F\\u061C\\u2066\\u2067\\u2068\\u2069\\u202A\\u202C"},
        Shown{{"InvisibleFormatCharacters"}, "\uFEFFa\u00ADb\u200Bc\u2060d\u180E",
              "\\uFEFFa\\u00ADb\\u200Bc\\u2060d\\u180E"},
        Shown{{"LineAndParagraphSeparators"}, "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        // Two targets differing only in these would look alike.
        Shown{{"HangulFillers"}, "a\u3164b\u115Fc\u1160d\uFFA0", "a\\u3164b\\u115Fc\\u1160d\\uFFA0"},
        Shown{{"VariationSelectorsAndJoiners"}, "a\u034Fb\u180Bc\u180Dd\u180Fe\uFE00f\uFE0Fg\U000E0100h\U000E01EF",
              "a\\u034Fb\\u180Bc\\u180Dd\\u180Fe\\uFE00f\\uFE0Fg\\U000E0100h\\U000E01EF"},
        Shown{{"UnassignedButIgnorable"}, "a\u2065b\U000E0000c\uFFF0d\U000E0FFF",
              "a\\u2065b\\U000E0000c\\uFFF0d\\U000E0FFF"},
        Shown{{"NeighboursOfTheIgnorableStay"}, "\u3163\u3165\uFDFF\uFE10\U000E1000",
              "\u3163\u3165\uFDFF\uFE10\U000E1000"},
        Shown{{"TagCharacters"}, "x\U000E0001\U000E0041", "x\\U000E0001\\U000E0041"},
        Shown{{"BytesThatAreNoUtf8"}, "a\xFF" "b\xC3", "a\\xFFb\\xC3"},
        Shown{{"OverlongAndSurrogate"}, "\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
        Shown{{"BeyondUnicode"}, "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        Shown{{"StrayContinuationByte"}, "\x80" "abc", "\\x80abc"}),
    testing_support::CaseName());

} // namespace

/*
 * Checks talker::ReadableBytes on sample inputs. Printable ASCII passes through unchanged, CR and
 * LF appear as <CR> and <LF> with a real newline after each LF, and every other byte, tab and high
 * bytes included, appears as <0xNN> in upper-case hex.
 */
#include "ReadableBytes.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string Bytes;
    std::string Shown;
};

class TalkerReadableBytes : public testing::TestWithParam<Case> {};

TEST_P(TalkerReadableBytes, ShowsEachByteSoItCanBeRead)
{
    EXPECT_EQ(talker::ReadableBytes(GetParam().Bytes), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TalkerReadableBytes,
    testing::Values(Case{"$PSRF,1*7F", "$PSRF,1*7F"}, Case{"AT\r\n", "AT<CR><LF>\n"}, Case{"\n\n", "<LF>\n<LF>\n"},
                    Case{std::string("\0\x01\x1b\x7f", 4), "<0x00><0x01><0x1B><0x7F>"},
                    Case{"\x80\xff\t", "<0x80><0xFF><0x09>"}, Case{" ~", " ~"}, Case{"", ""}));

} // namespace

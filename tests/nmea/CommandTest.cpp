// Lines the user types to send, framed as sentences.
#include "nmea/Command.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

using namespace nmea;
using testing_support::CaseName;

namespace {

// Typed is the line the user enters and Sent is what FrameCommand must produce from it.
// TypedAndComputed holds the checksum written in the line and the computed one, or nullopt where
// TypedChecksumOf finds none.
struct CommandCase : testing_support::NamedCase {
    std::string Typed;
    std::string Sent;
    std::optional<std::pair<int, int>> TypedAndComputed;
};

class TypedCommands : public testing::TestWithParam<CommandCase> {};

TEST_P(TypedCommands, AreFramedAndTheirTypedChecksumsChecked)
{
    // The framed text is checked for every case, whether or not the line carries a checksum.
    EXPECT_EQ(FrameCommand(GetParam().Typed), GetParam().Sent);
    const auto typed = TypedChecksumOf(GetParam().Typed);
    ASSERT_EQ(typed.has_value(), GetParam().TypedAndComputed.has_value());
    if (typed) {
        EXPECT_EQ(typed->Typed, GetParam().TypedAndComputed->first);
        EXPECT_EQ(typed->Computed, GetParam().TypedAndComputed->second);
        // Right() must agree with plain equality of the two checksums. A wrong typed checksum, as
        // in the 0x00 case, reports false, yet the line is still sent unchanged.
        EXPECT_EQ(typed->Right(), typed->Typed == typed->Computed);
    }
}

// The cases cover the framing rules: a missing '$' is added, a leading '!' is kept, a typed
// checksum is kept as typed in either letter case, and CR LF is appended. "PMTK*ZZ" has no hex
// digits after its star, so it is treated as body text and gets a checksum of its own.
INSTANTIATE_TEST_SUITE_P(
    Lines, TypedCommands,
    testing::Values(CommandCase{{"WithoutStart"}, "PMTK220,1000", "$PMTK220,1000*1F\r\n", std::nullopt},
                    CommandCase{{"WithStart"}, "$PMTK220,1000", "$PMTK220,1000*1F\r\n", std::nullopt},
                    CommandCase{{"RightChecksum"}, "$PMTK220,1000*1F", "$PMTK220,1000*1F\r\n", std::pair{0x1F, 0x1F}},
                    CommandCase{{"RightChecksumInLowerCase"}, "$PMTK220,1000*1f", "$PMTK220,1000*1f\r\n", std::pair{0x1F, 0x1F}},
                    CommandCase{{"WrongChecksumSentAsTyped"}, "$PMTK220,1000*00", "$PMTK220,1000*00\r\n", std::pair{0x00, 0x1F}},
                    CommandCase{{"ChecksumWithoutStart"}, "PMTK220,1000*1F", "$PMTK220,1000*1F\r\n", std::pair{0x1F, 0x1F}},
                    CommandCase{{"Encapsulated"}, "!AIVDM,1,1,,B,13nUgBWP01PkHvDU7<kC4wvJ2>`<,0", "!AIVDM,1,1,,B,13nUgBWP01PkHvDU7<kC4wvJ2>`<,0*27\r\n", std::nullopt},
                    CommandCase{{"StarWithoutHexDigits"}, "PMTK*ZZ", "$PMTK*ZZ*28\r\n", std::nullopt}),
    CaseName());

} // namespace

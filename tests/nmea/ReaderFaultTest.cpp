// Hand-made streams, each with one thing wrong, and what the reader makes of them:
// the fault, the checksums, the byte range, and which bytes are no sentence at all.
#include "ReadSentences.h"

#include "nmea/Reader.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace nmea;
using namespace nmea_testing;
using testing_support::CaseName;

namespace {

// The checksum worked out here on its own.
std::uint8_t Sum(const std::string& Body)
{
    // XOR of every byte of Body with nothing left out, so callers pass the text between '$' and
    // '*'. For the gll body after its '$' this gives 0x31, the value the table expects for that
    // sentence.
    unsigned sum = 0;
    for (const char c : Body)
        sum ^= static_cast<unsigned char>(c);
    return static_cast<std::uint8_t>(sum);
}

// '$' Body '*' checksum CR LF.
std::string Framed(const std::string& Body)
{
    // Two hex digits plus the terminating NUL. "%02X" zero-pads and prints upper case, so a sum of
    // 0x0A becomes "0A", never "a".
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", Sum(Body));
    // The framed sentence is Body plus six bytes: '$', '*', two digits, CR and LF.
    return "$" + Body + "*" + digits + "\r\n";
}

// These three share one body. gll is whole. gllBody keeps the leading '$' but has no checksum and
// no end. gllNoEnd has the checksum but no CR LF, so the cases can add each kind of ending
// themselves.
const std::string gll = "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n";
const std::string gllBody = "$GPGLL,4916.45,N,12311.12,W,225444,A";
const std::string gllNoEnd = "$GPGLL,4916.45,N,12311.12,W,225444,A*31";

// A body with a text field that makes the framed sentence Length bytes long.
std::string BodyOfLength(std::size_t Length)
{
    // The fixed part is 15 bytes and Framed adds 6, so a text field of Length - 21 'x's makes the
    // whole sentence Length bytes: 82 gives 61 'x's. Length must be at least 21, or the
    // subtraction wraps around.
    return "GPTXT,01,01,02," + std::string(Length - 21, 'x');
}

// Received is compared only when the expected faults lack ChecksumMissing, because the reader then
// has no received value to report.
struct Expected {
    std::string Text;
    Faults Problems;
    std::uint8_t Received;
    std::uint8_t Computed;
};

// Sentences lists the expected sentences in stream order, and OtherBytes counts the bytes that
// belong to none of them.
struct FaultCase : testing_support::NamedCase {
    std::string Stream;
    std::vector<Expected> Sentences;
    std::uint64_t OtherBytes;
};

class ReaderFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ReaderFaults, AreReportedWithTheirValuesAndRanges)
{
    const FaultCase& c = GetParam();
    const ReadResult read = ReadWhole(c.Stream);
    // This stops the test before indexing past the shorter list, and prints what was read.
    ASSERT_EQ(read.Sentences.size(), c.Sentences.size()) << testing::PrintToString(read.Sentences);
    std::size_t from = 0;
    for (std::size_t i = 0; i < c.Sentences.size(); ++i) {
        SCOPED_TRACE(i);
        const SeenSentence& seen = read.Sentences[i];
        const Expected& expected = c.Sentences[i];
        EXPECT_EQ(seen.Text, expected.Text);
        EXPECT_EQ(seen.Problems, expected.Problems) << Describe(seen.Problems);
        if (!expected.Problems.Has(Fault::ChecksumMissing)) {
            EXPECT_EQ(seen.ReceivedChecksum, expected.Received);
        }
        EXPECT_EQ(seen.ComputedChecksum, expected.Computed);
        // Begin is found by searching for the expected text from just past the previous match.
        // When two sentences share text, as with gllNoEnd followed by gll, each one then gets its
        // own position: 0, then the length of gllNoEnd.
        const std::size_t begin = c.Stream.find(expected.Text, from);
        EXPECT_EQ(seen.Begin, begin);
        EXPECT_EQ(seen.End, begin + expected.Text.size());
        from = begin + 1;
    }
    // Splitting the stream into one-byte blocks must change nothing, not even the count of other
    // bytes.
    EXPECT_EQ(read.OtherBytes, c.OtherBytes);
    // Split before every byte, the same.
    EXPECT_EQ(ReadInBlocks(c.Stream, [] { return 1; }), read);
}

// A '$' start followed by 300 'A's, far longer than the reader keeps, with a checksum and CR LF
// only at the far end. gll follows it in the stream.
const std::string tooLongForTheReader = "$GPTXT," + std::string(300, 'A') + "*00\r\n";

TEST(ReaderFaultTable, BuildsSentencesOfTheLengthsItMeans)
{
    // 82 bytes is the longest sentence that passes without a fault (LongestAllowed), and 83 is the
    // first flagged TooLong.
    EXPECT_EQ(Framed(BodyOfLength(82)).size(), 82u);
    EXPECT_EQ(Framed(BodyOfLength(83)).size(), 83u);
}

// When the checksum is unreadable, as in ChecksumNotHex, its '*' and digits count as body, so the
// computed sum covers them too. In CrCrLf the second CR and the LF are the two other bytes. In the
// cut case the kept text ends KeptSentenceLength - 2 bytes in, and its sum starts after the '$'.
// Everything after the cut, up to gll, counts as other bytes.
INSTANTIATE_TEST_SUITE_P(
    OneFaultEach, ReaderFaults,
    testing::Values(
        FaultCase{{"Sound"}, gll, {{gll, {}, 0x31, 0x31}}, 0},
        FaultCase{{"ChecksumInLowerCase"},
                  "$GPRMC,095255.810,V,2712.6404,S,15303.1201,E,0.00,0.00,080407,,,A*6e\r\n",
                  {{"$GPRMC,095255.810,V,2712.6404,S,15303.1201,E,0.00,0.00,080407,,,A*6e\r\n", {}, 0x6E, 0x6E}},
                  0},
        FaultCase{{"ChecksumMissing"}, gllBody + "\r\n", {{gllBody + "\r\n", Fault::ChecksumMissing, 0, 0x31}}, 0},
        FaultCase{{"ChecksumNotHex"}, gllBody + "*3G\r\n", {{gllBody + "*3G\r\n", Fault::ChecksumMissing, 0, 0x31 ^ '*' ^ '3' ^ 'G'}}, 0},
        FaultCase{{"ChecksumWrong"}, gllBody + "*00\r\n", {{gllBody + "*00\r\n", Fault::ChecksumWrong, 0x00, 0x31}}, 0},
        FaultCase{{"LongestAllowed"},
                  Framed(BodyOfLength(82)),
                  {{Framed(BodyOfLength(82)), {}, Sum(BodyOfLength(82)), Sum(BodyOfLength(82))}},
                  0},
        FaultCase{{"TooLong"},
                  Framed(BodyOfLength(83)),
                  {{Framed(BodyOfLength(83)), Fault::TooLong, Sum(BodyOfLength(83)), Sum(BodyOfLength(83))}},
                  0},
        FaultCase{{"Tab"},
                  "$GPTXT,01,01,02,ABC\tDEF*43\r\n",
                  {{"$GPTXT,01,01,02,ABC\tDEF*43\r\n", Fault::NonPrintable, 0x43, 0x43}},
                  0},
        FaultCase{{"ByteOver7F"},
                  "$GPTXT,01,01,02,25\xB0" "C*B9\r\n",
                  {{"$GPTXT,01,01,02,25\xB0" "C*B9\r\n", Fault::NonPrintable, 0xB9, 0xB9}},
                  0},
        FaultCase{{"LfAlone"}, gllNoEnd + "\n", {{gllNoEnd + "\n", Fault::NoCrLf, 0x31, 0x31}}, 0},
        FaultCase{{"CrAloneThenASentence"},
                  gllNoEnd + "\r" + gll,
                  {{gllNoEnd + "\r", Fault::NoCrLf, 0x31, 0x31}, {gll, {}, 0x31, 0x31}},
                  0},
        FaultCase{{"CrCrLf"}, gllNoEnd + "\r\r\n", {{gllNoEnd + "\r", Fault::NoCrLf, 0x31, 0x31}}, 2},
        FaultCase{{"StreamEndsBeforeCrLf"}, gllNoEnd, {{gllNoEnd, Fault::NoCrLf, 0x31, 0x31}}, 0},
        FaultCase{{"StreamEndsBetweenCrAndLf"}, gllNoEnd + "\r", {{gllNoEnd + "\r", Fault::NoCrLf, 0x31, 0x31}}, 0},
        FaultCase{{"StartBeforeTheEnd"},
                  gllNoEnd + gll,
                  {{gllNoEnd, Fault::Interrupted, 0x31, 0x31}, {gll, {}, 0x31, 0x31}},
                  0},
        FaultCase{{"StartBeforeTheChecksum"},
                  "$GPGLL,4916.4!AIVDM,1,1,,B,13nUgBWP01PkHvDU7<kC4wvJ2>`<,0*27\r\n",
                  {{"$GPGLL,4916.4", Fault::Interrupted | Fault::ChecksumMissing, 0, 0x6C},
                   {"!AIVDM,1,1,,B,13nUgBWP01PkHvDU7<kC4wvJ2>`<,0*27\r\n", {}, 0x27, 0x27}},
                  0},
        FaultCase{{"NoEndInSightIsCutAtTheKeptLength"},
                  tooLongForTheReader + gll,
                  {{tooLongForTheReader.substr(0, KeptSentenceLength - 2),
                    Fault::TooLong | Fault::NoCrLf | Fault::ChecksumMissing,
                    0,
                    Sum(tooLongForTheReader.substr(1, KeptSentenceLength - 3))},
                   {gll, {}, 0x31, 0x31}},
                  tooLongForTheReader.size() - (KeptSentenceLength - 2)}),
    CaseName());

// Starts that are no sentence: every byte is "other", and the sentence after is whole.
struct NoSentenceCase : testing_support::NamedCase {
    // The bytes that go in front of gll.
    std::string Bytes;
};

class ReaderNonSentences : public testing::TestWithParam<NoSentenceCase> {};

TEST_P(ReaderNonSentences, AreOtherBytesAndLeaveTheNextSentenceAlone)
{
    const std::string stream = GetParam().Bytes + gll;
    ReadResult expected;
    // Begin is the prefix length and End is the stream size, so the sentence must be exactly gll,
    // with no fault, and every prefix byte counts as other.
    expected.Sentences.push_back({gll, SentenceKind::Parametric, "GP", "GLL", GetParam().Bytes.size(),
                                  stream.size(), {}, 0x31, 0x31});
    expected.OtherBytes = GetParam().Bytes.size();
    EXPECT_EQ(ReadWhole(stream), expected);
    EXPECT_EQ(ReadInBlocks(stream, [] { return 1; }), expected);
    // At the stream's end, too.
    EXPECT_EQ(ReadWhole(GetParam().Bytes).OtherBytes, GetParam().Bytes.size());
}

// The explicit length 10 keeps the NUL and the bytes after it in TextAndControlBytes.
// StartInAnAddress ends the stream partway through an address.
INSTANTIATE_TEST_SUITE_P(
    Starts, ReaderNonSentences,
    testing::Values(NoSentenceCase{{"AddressTooShort"}, "$GP,1*00\r\n"},
                    NoSentenceCase{{"AddressTooLong"}, "$GPGLLABCDEF,1\r\n"},
                    NoSentenceCase{{"AddressInLowerCase"}, "$gpgll,4916.45,N\r\n"},
                    NoSentenceCase{{"AddressStartsWithADigit"}, "$1PGLL,4916.45,N\r\n"},
                    NoSentenceCase{{"AddressEndsInASpace"}, "# proprietary $PERD messages\r\n"},
                    NoSentenceCase{{"StartAlone"}, "$\r\n"},
                    NoSentenceCase{{"StartInAnAddress"}, "$GP"},
                    NoSentenceCase{{"TextAndControlBytes"}, std::string("hello\0\x01\x7F\xFF\n", 10)}),
    CaseName());

struct AddressCase : testing_support::NamedCase {
    std::string Stream;
    SentenceKind Kind;
    std::string Talker;
    std::string Formatter;
};

class ReaderAddresses : public testing::TestWithParam<AddressCase> {};

TEST_P(ReaderAddresses, GiveKindTalkerAndFormatter)
{
    const ReadResult read = ReadWhole(GetParam().Stream);
    ASSERT_EQ(read.Sentences.size(), 1u);
    EXPECT_EQ(read.Sentences[0].Kind, GetParam().Kind);
    EXPECT_EQ(read.Sentences[0].Talker, GetParam().Talker);
    EXPECT_EQ(read.Sentences[0].Formatter, GetParam().Formatter);
}

// A proprietary sentence has an empty talker, and its formatter is everything after the 'P'.
// NoFieldsNorChecksum shows that an address alone, ended by CR LF, is still a sentence.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReaderAddresses,
    testing::Values(AddressCase{{"Parametric"}, gll, SentenceKind::Parametric, "GP", "GLL"},
                    AddressCase{{"Encapsulated"},
                                "!AIVDM,1,1,,B,13nUgBWP01PkHvDU7<kC4wvJ2>`<,0*27\r\n",
                                SentenceKind::Encapsulated,
                                "AI",
                                "VDM"},
                    AddressCase{{"Proprietary"}, "$PMTK001,604,3*32\r\n", SentenceKind::Proprietary, "", "MTK001"},
                    AddressCase{{"ProprietaryFromTheRecordings"},
                                "$PERDCRJ,FREQ,GP,,,,,,*4F\r\n",
                                SentenceKind::Proprietary,
                                "",
                                "ERDCRJ"},
                    AddressCase{{"NoFields"}, Framed("GPGLL"), SentenceKind::Parametric, "GP", "GLL"},
                    AddressCase{{"NoFieldsNorChecksum"}, "$GNGLL\r\n", SentenceKind::Parametric, "GN", "GLL"}),
    CaseName());

TEST(ReaderStream, OffsetsCountFromTheLastResetAndAnUnfinishedSentenceGoesWithIt)
{
    std::vector<SeenSentence> seen;
    Reader reader([&](const Sentence& Item) { seen.push_back(Kept(Item)); });
    // Five bytes of noise, a whole gll, then an unfinished sentence that Reset has to drop.
    const std::string first = "noise" + gll + "$GPGLL,49";
    reader.Feed(Bytes(first), first.size());
    // Offset counts every byte fed, including the noise and the unfinished tail.
    EXPECT_EQ(reader.Offset(), first.size());
    EXPECT_EQ(reader.OtherBytes(), 5u);
    reader.Reset();
    reader.Feed(Bytes(gll), gll.size());
    // Only two sentences come out: the unfinished "$GPGLL,49" is never handed to the sink, and
    // nothing of it joins the gll fed after Reset.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Begin, 5u);
    EXPECT_EQ(seen[1].Text, gll);
    // After Reset, offsets and other-byte counts start again from zero.
    EXPECT_EQ(seen[1].Begin, 0u);
    EXPECT_EQ(reader.OtherBytes(), 0u);
}

TEST(ReaderStream, ASentenceEndingInCrIsHandedOverWhenTheNextByteShowsWhetherLfFollows)
{
    std::vector<SeenSentence> seen;
    Reader reader([&](const Sentence& Item) { seen.push_back(Kept(Item)); });
    const std::string upToCr = gllNoEnd + "\r";
    reader.Feed(Bytes(upToCr), upToCr.size());
    // A CR alone does not end the sentence yet. The next byte decides whether it is a proper CR LF
    // ending or a NoCrLf fault.
    EXPECT_TRUE(seen.empty());
    reader.Feed(Bytes("\n"), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, gll);
    EXPECT_FALSE(seen[0].Problems.Any());
}

} // namespace

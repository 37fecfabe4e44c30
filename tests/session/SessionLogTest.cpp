/*
 * Tests how SessionLog cuts sent and received byte streams into records and hands each finished
 * record to its callback. A record ends at a line end, at 256 bytes, after 200 ms of quiet, when
 * traffic comes the other way, or on EndAll. The parameterised cases check that the records do not
 * depend on where the stream is cut into blocks. The other tests trace the timing: each record
 * keeps the time of its first block, and the records come out in time order.
 */
#include "session/SessionLog.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace session;
using namespace std::chrono;

namespace {

const Time Start{sys_days{year{2026} / 12 / 16}};

struct Log {
    std::vector<Record> Records;
    // The callback appends each finished record in the order Splitter hands them over.
    SessionLog Splitter{[this](const Record& Item) { Records.push_back(Item); }};
};

std::vector<std::string> BytesOf(const std::vector<Record>& Records)
{
    std::vector<std::string> bytes;
    for (const auto& item : Records)
        bytes.push_back(item.Bytes);
    return bytes;
}

// The records of Stream received in blocks that end at Cuts, all at Start.
std::vector<std::string> Split(const std::string& Stream, const std::vector<std::size_t>& Cuts)
{
    Log log;
    std::size_t from = 0;
    for (const std::size_t cut : Cuts) {
        // The block from the previous cut up to this one. Cuts must rise and stay within Stream,
        // and a repeated cut gives an empty block.
        log.Splitter.Received(std::string_view(Stream).substr(from, cut - from), Start);
        from = cut;
    }
    // The rest after the last cut, which is empty when that cut equals the stream's size.
    log.Splitter.Received(std::string_view(Stream).substr(from), Start);
    // EndAll hands over whatever is still pending, such as "no end", which has no line end to
    // finish it.
    log.Splitter.EndAll();
    return BytesOf(log.Records);
}

struct SplitCase : testing_support::NamedCase {
    std::string Stream;
    std::vector<std::string> Records;
};

class RecordsOfAStream : public testing::TestWithParam<SplitCase> {};

// The stream is tried whole, then split once at every position from 0 to its size, then at random
// cuts.
TEST_P(RecordsOfAStream, AreTheSameWhereverTheBlocksAreCut)
{
    const auto& c = GetParam();
    EXPECT_EQ(Split(c.Stream, {}), c.Records);
    for (std::size_t cut = 0; cut <= c.Stream.size(); ++cut)
        ASSERT_EQ(Split(c.Stream, {cut}), c.Records) << "cut at " << cut;
    // A fixed seed makes a failing round repeat from run to run.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::size_t> cuts;
        // The gaps are 1 to 40 bytes, and the first cut at 0 makes the first block empty.
        for (std::size_t at = 0; at < c.Stream.size(); at += 1 + random() % 40)
            cuts.push_back(at);
        ASSERT_EQ(Split(c.Stream, cuts), c.Records) << "round " << round;
    }
}

const std::string Gga = "$GPGGA,140307.00,5231.1,N,01323.4,E,1,08,0.9,34.5,M,45.1,M,,*5C\r\n";
const std::string Rmc = "$GPRMC,140307.00,A,5231.1,N,01323.4,E,0.1,,161226,,,A*6B\r\n";

// In "one\rtwo\r\n" the CR ends "one\r" once the 't' shows it is no CRLF. 600 x's give 256 + 256 +
// 88 bytes. With 255 x's the CR fills the 256th byte, so the limit splits the CRLF. In EveryByte,
// bytes 0 to 10 end at LF, 11 to 13 end at the CR before byte 14, and the 242 bytes left end only
// at EndAll.
INSTANTIATE_TEST_SUITE_P(
    SessionLog, RecordsOfAStream,
    testing::Values(SplitCase{{"NmeaLinesWithCrLf"}, Gga + Rmc + Gga, {Gga, Rmc, Gga}},
                    SplitCase{{"LfAlone"}, "one\ntwo\n", {"one\n", "two\n"}},
                    SplitCase{{"CrAloneEndsALineWhenOtherTextFollows"}, "one\rtwo\r\n", {"one\r", "two\r\n"}},
                    SplitCase{{"LfCrMakesAnEmptyCrRecord"}, "one\n\rtwo\n", {"one\n", "\r", "two\n"}},
                    SplitCase{{"ATrailingCrWaits"}, "one\r", {"one\r"}},
                    SplitCase{{"NoLineEndAtAll"}, "no end", {"no end"}},
                    SplitCase{{"LongTextIsCutEvery256Bytes"},
                              std::string(600, 'x') + "\r\n",
                              {std::string(256, 'x'), std::string(256, 'x'), std::string(88, 'x') + "\r\n"}},
                    SplitCase{{"ACrLfAcrossThe256thByte"},
                              std::string(255, 'x') + "\r\nz\n",
                              {std::string(255, 'x') + "\r", "\n", "z\n"}},
                    SplitCase{{"EveryByte"}, [] {
                                  std::string all;
                                  for (int byte = 0; byte < 256; ++byte)
                                      all += static_cast<char>(byte);
                                  return all;
                              }(),
                              {std::string("\0\1\2\3\4\5\6\7\x08\x09\x0A", 11), "\x0B\x0C\x0D",
                               [] {
                                   std::string rest;
                                   for (int byte = 14; byte < 256; ++byte)
                                       rest += static_cast<char>(byte);
                                   return rest;
                               }()}}),
    testing_support::CaseName());

TEST(SessionLog, QuietEndsARecordAndTheNextBlockStartsOneWithItsOwnTime)
{
    Log log;
    log.Splitter.Received("$GPG", Start);
    // This block comes 199 ms after the last one, under the 200 ms quiet, so "GA," joins "$GPG".
    log.Splitter.Received("GA,", Start + 199ms);
    EXPECT_TRUE(log.Records.empty());
    // This block comes 200 ms after "GA,", which first ends "$GPGGA," with the time of its first
    // block. The line end then ends this record at 399 ms.
    log.Splitter.Received("1*00\r\n", Start + 399ms);
    log.Splitter.Received("$GPZ", Start + 500ms);
    // Quiet falls due 200 ms after the last byte of the pending record: 500 + 200 = 700 ms.
    EXPECT_EQ(log.Splitter.QuietDue(), Start + 700ms);
    // One millisecond early, so "$GPZ" stays pending and only the two earlier records are out.
    log.Splitter.EndQuiet(Start + 699ms);
    EXPECT_EQ(log.Records.size(), 2u);
    log.Splitter.EndQuiet(Start + 700ms);
    // With nothing pending, no quiet is due.
    EXPECT_FALSE(log.Splitter.QuietDue());
    log.Splitter.Received("DA\r\n", Start + 950ms);
    // "DA\r\n" starts its own record at 950 ms, since the quiet already ended "$GPZ".
    const std::vector<Record> expected = {{Start + 0ms, Kind::Received, "$GPGGA,"},
                                          {Start + 399ms, Kind::Received, "1*00\r\n"},
                                          {Start + 500ms, Kind::Received, "$GPZ"},
                                          {Start + 950ms, Kind::Received, "DA\r\n"}};
    EXPECT_EQ(log.Records, expected);
}

TEST(SessionLog, RecordsComeInTheOrderOfTheirTimesAcrossDirectionsAndEvents)
{
    Log log;
    log.Splitter.Received("$GPGGA,14", Start);
    // Bytes sent while "$GPGGA,14" is pending end that received record.
    log.Splitter.Sent("$PMTK", Start + 10ms);
    log.Splitter.Sent("220,1000*1F\r\n", Start + 20ms);
    log.Splitter.Received("0307*5C\r\n", Start + 30ms);
    log.Splitter.Sent("ab", Start + 40ms);
    // "$GPRMC" ends the pending sent "ab", and the event in turn ends "$GPRMC". Only EndAll
    // finishes "typed".
    log.Splitter.Received("$GPRMC", Start + 50ms);
    log.Splitter.Event("device gone", Start + 60ms);
    log.Splitter.Sent("typed", Start + 70ms);
    log.Splitter.EndAll();
    const std::vector<Record> expected = {{Start + 0ms, Kind::Received, "$GPGGA,14"},
                                          {Start + 10ms, Kind::Sent, "$PMTK220,1000*1F\r\n"},
                                          {Start + 30ms, Kind::Received, "0307*5C\r\n"},
                                          {Start + 40ms, Kind::Sent, "ab"},
                                          {Start + 50ms, Kind::Received, "$GPRMC"},
                                          {Start + 60ms, Kind::Event, "device gone"},
                                          {Start + 70ms, Kind::Sent, "typed"}};
    EXPECT_EQ(log.Records, expected);
}

TEST(SessionLog, EndQuietEndsTheOlderDirectionFirst)
{
    Log log;
    log.Splitter.Sent("a", Start);
    // This is 100 ms after "a", short of the 200 ms quiet, so it ends nothing.
    log.Splitter.EndQuiet(Start + 100ms);
    log.Splitter.Received("b", Start + 100ms);   // ends the sent "a"
    log.Splitter.Sent("c", Start + 150ms);       // ends the received "b"
    // The quiet for "c" fell due at 350 ms, so only "c" ends here.
    log.Splitter.EndQuiet(Start + 400ms);
    ASSERT_EQ(log.Records.size(), 3u);
    EXPECT_EQ(log.Records[2], (Record{Start + 150ms, Kind::Sent, "c"}));
}

} // namespace

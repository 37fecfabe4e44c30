// The real recordings through the reader: however the bytes are split, and with
// binary frames between the sentences, the same sentences come out, and their counts
// agree with a count made line by line.
#include "ReadSentences.h"

#include "nmea/Monitor.h"

#include "TalkerProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace nmea;
using namespace nmea_testing;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Recordings()
{
    return testing_support::RecordingNames(NMEA_TESTDATA_DIR);
}

std::string RecordingBytes(const std::string& Name)
{
    return testing_support::ReadFile(fs::path(NMEA_TESTDATA_DIR) / Name);
}

class ReaderRecordings : public testing::TestWithParam<std::string> {};

TEST_P(ReaderRecordings, GiveTheSameSentencesInBlocksOfOneByteOfRandomSizesAndWhole)
{
    const std::string bytes = RecordingBytes(GetParam());
    const ReadResult whole = ReadWhole(bytes);
    ASSERT_GT(whole.Sentences.size(), 200u);
    EXPECT_EQ(ReadInBlocks(bytes, [] { return 1; }), whole);
    std::mt19937 random(20240601);
    EXPECT_EQ(ReadInBlocks(bytes, [&] { return random() % 300 + 1; }), whole);

    // Every byte lies in one sentence or is other.
    std::uint64_t covered = whole.OtherBytes;
    std::uint64_t previousEnd = 0;
    for (const SeenSentence& sentence : whole.Sentences) {
        ASSERT_GE(sentence.Begin, previousEnd);
        ASSERT_EQ(bytes.substr(sentence.Begin, sentence.End - sentence.Begin), sentence.Text);
        covered += sentence.End - sentence.Begin;
        previousEnd = sentence.End;
    }
    EXPECT_EQ(covered, bytes.size());
}

struct Counts {
    std::uint64_t Sentences = 0;
    std::uint64_t Errors = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};

void PrintTo(const Counts& Value, std::ostream* Out)
{
    *Out << Value.Sentences << " (" << Value.Errors << " with errors)";
}

// Per address, the lines that start with '$' or '!' and end in a right checksum, and
// of those the ones longer than 82 characters with CR LF: worked out line by line.
std::map<std::string, Counts> CountedByLine(const std::string& Stream)
{
    std::map<std::string, Counts> counts;
    for (std::size_t from = 0; from < Stream.size();) {
        const std::size_t end = Stream.find("\r\n", from);
        const std::string line = Stream.substr(from, end - from);
        from = end + 2;
        const std::size_t star = line.rfind('*');
        if ((line[0] != '$' && line[0] != '!') || star != line.size() - 3)
            continue;
        unsigned sum = 0;
        for (std::size_t i = 1; i < star; ++i)
            sum ^= static_cast<unsigned char>(line[i]);
        if (std::stoul(line.substr(star + 1), nullptr, 16) != sum)
            continue;
        Counts& count = counts[line.substr(1, line.find(',') - 1)];
        ++count.Sentences;
        count.Errors += line.size() + 2 > 82;
    }
    return counts;
}

TEST_P(ReaderRecordings, CountPerFormatterWhatALineByLineCountFinds)
{
    const std::string replayed = testing_support::ReplayedBytes(GetParam());
    Monitor monitor;
    monitor.Feed(Bytes(replayed), replayed.size(), SteadyTime());
    monitor.Finish(SteadyTime());

    std::map<std::string, Counts> counted;
    for (const SentenceRow& row : monitor.Statistics().Rows())
        counted[row.Talker.empty() ? "P" + row.Formatter : row.Talker + row.Formatter] = {row.Count, row.Errors};
    const std::map<std::string, Counts> byLine = CountedByLine(replayed);
    EXPECT_EQ(counted, byLine);

    SentenceTotals expected;
    for (const auto& [address, count] : byLine) {
        expected.Sentences += count.Sentences;
        expected.OtherFaults += count.Errors;
    }
    EXPECT_EQ(monitor.Statistics().Totals(), expected);
}

INSTANTIATE_TEST_SUITE_P(Nmea, ReaderRecordings, testing::ValuesIn(Recordings()), RecordingCaseName());

// A binary frame as u-blox receivers mix into their NMEA output (sync B5 62, class,
// id, length, payload, checksum), with start characters in it that begin no sentence,
// and one just before the next sentence.
std::string BinaryFrame(std::mt19937& Random)
{
    std::string frame = "\xB5\x62";
    const std::size_t length = Random() % 60;
    for (std::size_t i = 0; i < length + 6; ++i)
        frame += static_cast<char>(Random() % 256);
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        if (frame[i] == '$' || frame[i] == '!')
            frame[i + 1] = '\0';
    }
    frame += "!$";
    frame[frame.size() / 2] = '$';
    frame[frame.size() / 2 + 1] = '\x01';
    return frame;
}

TEST(ReaderBinaryFrames, BetweenSentencesAreOtherBytesAndBreakNoSentence)
{
    const std::string nmea = testing_support::ReplayedBytes("ublox-zed-f9p-nmea.log");
    const ReadResult alone = ReadWhole(nmea);
    std::mt19937 random(7);
    std::string mixed;
    std::uint64_t binary = 0;
    for (std::size_t from = 0; from < nmea.size();) {
        const std::size_t next = nmea.find("\r\n", from) + 2;
        mixed += nmea.substr(from, next - from);
        from = next;
        const std::string frame = BinaryFrame(random);
        mixed += frame;
        binary += frame.size();
    }

    for (const std::size_t block : {std::size_t{1}, std::size_t{97}, mixed.size()}) {
        SCOPED_TRACE(block);
        const ReadResult read = ReadInBlocks(mixed, [&] { return block; });
        EXPECT_EQ(read.OtherBytes, binary);
        ASSERT_EQ(read.Sentences.size(), alone.Sentences.size());
        for (std::size_t i = 0; i < read.Sentences.size(); ++i) {
            ASSERT_EQ(read.Sentences[i].Text, alone.Sentences[i].Text) << i;
            ASSERT_EQ(read.Sentences[i].Problems, alone.Sentences[i].Problems) << i;
        }
    }
}

} // namespace

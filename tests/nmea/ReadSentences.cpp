/*
 * Runs a stream through nmea::Reader and keeps what it reports, for the reader and decoder tests.
 * ReadInBlocks feeds the stream in blocks whose sizes a callback picks. It then calls Finish and
 * returns the kept sentences together with the reader's OtherBytes. Kept turns each delivered
 * Sentence into an owned SeenSentence. The PrintTo overloads let GoogleTest print faults and kept
 * sentences in failure messages, and RecordingCaseName turns recording files into test names.
 */
#include "ReadSentences.h"

#include "nmea/Reader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iomanip>

namespace nmea {

void PrintTo(Faults Problems, std::ostream* Out)
{
    *Out << '{' << Describe(Problems) << '}';
}

} // namespace nmea

namespace nmea_testing {

void PrintTo(const SeenSentence& Item, std::ostream* Out)
{
    *Out << std::quoted(Item.Text) << " kind " << static_cast<int>(Item.Kind) << " talker '" << Item.Talker
         << "' formatter '" << Item.Formatter << "' [" << Item.Begin << ", " << Item.End << ") ";
    nmea::PrintTo(Item.Problems, Out);
    *Out << std::hex << " received " << int{Item.ReceivedChecksum} << " computed " << int{Item.ComputedChecksum}
         << std::dec;
}

// The text, talker and formatter are copied into strings that the result owns, so they stay
// readable after the callback returns.
SeenSentence Kept(const nmea::Sentence& Item)
{
    return {std::string(Item.Text), Item.Kind, std::string(Item.Talker), std::string(Item.Formatter), Item.Begin,
            Item.End, Item.Problems, Item.ReceivedChecksum, Item.ComputedChecksum};
}

ReadResult ReadInBlocks(std::string_view Stream, const std::function<std::size_t()>& NextSize)
{
    ReadResult result;
    nmea::Reader reader([&](const nmea::Sentence& Item) { result.Sentences.push_back(Kept(Item)); });
    for (std::size_t at = 0; at < Stream.size();) {
        // A size below 1 is raised to 1 so the loop always advances, and the last block is cut to
        // what remains. For example, with 10 bytes and a NextSize of 4, the blocks are 4, 4 and 2.
        const std::size_t size = std::min(std::max<std::size_t>(NextSize(), 1), Stream.size() - at);
        // A block of its own, so that a read past its end shows under AddressSanitizer.
        const std::vector<std::uint8_t> block(Bytes(Stream) + at, Bytes(Stream) + at + size);
        reader.Feed(block.data(), block.size());
        at += size;
    }
    // Finish runs after the last block so that a sentence still open at the end is reported. An
    // empty stream reaches it without any Feed call.
    reader.Finish();
    result.OtherBytes = reader.OtherBytes();
    return result;
}

ReadResult ReadWhole(std::string_view Stream)
{
    // The whole stream goes in as a single block.
    return ReadInBlocks(Stream, [&] { return Stream.size(); });
}

const std::uint8_t* Bytes(std::string_view Text)
{
    return reinterpret_cast<const std::uint8_t*>(Text.data());
}

std::string RecordingCaseName::operator()(const testing::TestParamInfo<std::string>& Info) const
{
    // Takes the file's stem and replaces every character that is not a letter or digit with '_',
    // because GoogleTest test names allow only those characters. For example, "gps-log.nmea"
    // becomes "gps_log".
    std::string name = std::filesystem::path(Info.param).stem().string();
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace nmea_testing

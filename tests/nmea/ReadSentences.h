#pragma once

#include "nmea/Sentence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace nmea {
void PrintTo(Faults Problems, std::ostream* Out);
}

namespace nmea_testing {

// A sentence the reader handed over, kept past the sink's call.
struct SeenSentence {
    std::string Text;
    nmea::SentenceKind Kind = nmea::SentenceKind::Parametric;
    std::string Talker;
    std::string Formatter;
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
    nmea::Faults Problems;
    std::uint8_t ReceivedChecksum = 0;
    std::uint8_t ComputedChecksum = 0;

    friend bool operator==(const SeenSentence&, const SeenSentence&) = default;
};
void PrintTo(const SeenSentence& Item, std::ostream* Out);

SeenSentence Kept(const nmea::Sentence& Item);

struct ReadResult {
    std::vector<SeenSentence> Sentences;
    std::uint64_t OtherBytes = 0;

    friend bool operator==(const ReadResult&, const ReadResult&) = default;
};

// Feeds Stream to a new reader in blocks of the sizes NextSize gives (at least one
// byte each), then finishes the stream.
ReadResult ReadInBlocks(std::string_view Stream, const std::function<std::size_t()>& NextSize);
ReadResult ReadWhole(std::string_view Stream);

// The bytes of a string, for feeding.
const std::uint8_t* Bytes(std::string_view Text);

// Names a case of a table of recordings after the file: "hemi.log" as hemi.
struct RecordingCaseName {
    std::string operator()(const testing::TestParamInfo<std::string>& Info) const;
};

} // namespace nmea_testing

// What the pane's tip says about a faulty sentence, for each fault the reader reports.
#include "ReadSentences.h"

#include "nmea/FaultNote.h"
#include "nmea/Reader.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

using namespace nmea;
using testing_support::CaseName;

namespace {

// Stream is fed whole to a Reader. Note is the FaultNote text expected for the first sentence
// delivered, and it is empty for a sound one.
struct NoteCase : testing_support::NamedCase {
    std::string Stream;
    std::string Note;   // of the stream's first sentence
};

class FaultNotes : public testing::TestWithParam<NoteCase> {};

TEST_P(FaultNotes, SayWhatIsWrongInAFewWords)
{
    std::vector<std::string> notes;
    // Each delivered sentence becomes one note, in delivery order.
    Reader reader([&](const Sentence& Item) { notes.push_back(FaultNote(Item)); });
    reader.Feed(nmea_testing::Bytes(GetParam().Stream), GetParam().Stream.size());
    // Finish delivers a sentence that is still open when the stream ends.
    reader.Finish();
    // An empty list would make front() undefined, so the test stops here.
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), GetParam().Note);
}

const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";

// The lower-case case shows that notes print hex digits in upper case whatever was typed. The last
// case shows that a '$' inside a sentence ends it.
INSTANTIATE_TEST_SUITE_P(
    EachFault, FaultNotes,
    testing::Values(NoteCase{{"Sound"}, rmc + "*6A\r\n", ""},
                    NoteCase{{"ChecksumWrong"}, rmc + "*6B\r\n", "checksum *6B, computed *6A"},
                    NoteCase{{"ChecksumWrongInLowerCase"}, "$GPGGA,1*4c\r\n", "checksum *4C, computed *4B"},
                    NoteCase{{"ChecksumMissing"}, "$GPGGA,1\r\n", "no checksum"},
                    NoteCase{{"TooLong"}, "$GPTXT," + std::string(80, 'x') + "*63\r\n", "longer than 82 characters"},
                    NoteCase{{"NonPrintable"}, "$GPGGA,1\x07*4C\r\n", "character 0x07 outside the printable range"},
                    NoteCase{{"NoCrLf"}, "$GPGGA,1*4B\n", "no CR LF at its end"},
                    NoteCase{{"Interrupted"}, "$GPGGA,1$GPGGA,1*4B\r\n", "no checksum, cut off by the next sentence"}),
    CaseName());

} // namespace

/*
 * Tests how bytes are escaped into one printable line and read back, how UTC time stamps are
 * written and parsed, and how a record line joins a time stamp, a direction mark and the escaped
 * bytes. Each writer is paired with its reader: what is written must parse back to the same value.
 * The readers must refuse text the writers never produce: UnescapeBytes and ParseRecord throw
 * FormatError, while ParseTime returns an empty result.
 */
#include "session/Escape.h"
#include "session/Record.h"

#include <gtest/gtest.h>

using namespace session;
using namespace std::chrono;

namespace {

Time At(int Year, unsigned Month, unsigned Day, int Hour, int Minute, int Second, int Millisecond)
{
    return Time{sys_days{year{Year} / month{Month} / day{Day}}} + hours{Hour} + minutes{Minute} + seconds{Second} +
           milliseconds{Millisecond};
}

TEST(Escape, EveryByteComesBackAndTheTextIsOnePrintableLine)
{
    // All 256 byte values in order, including NUL and the high bytes that a char may hold as
    // negative numbers.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string text = EscapeBytes(all);
    for (const char c : text)
        ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << int(static_cast<unsigned char>(c));
    EXPECT_EQ(UnescapeBytes(text), all);
    // Each byte is also tried alone, so a byte cannot pass only because of the bytes around it.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(UnescapeBytes(EscapeBytes(one)), one) << byte;
    }
}

TEST(Escape, WritesWhatIsNotPrintableAsHexAndDoublesTheBackslash)
{
    // Printable bytes stay as they are, and CR and LF become upper-case hex escapes.
    EXPECT_EQ(EscapeBytes("$GPGGA,1*5C\r\n"), "$GPGGA,1*5C\\x0D\\x0A");
    EXPECT_EQ(EscapeBytes(std::string("a\0b", 3)), "a\\x00b");
    // The input is a backslash followed by "x41". Doubling the backslash keeps the reader from
    // taking it as the escape for 'A'.
    EXPECT_EQ(EscapeBytes("\\x41"), "\\\\x41");
    EXPECT_EQ(EscapeBytes("\x7F\x80\xE9\xFF"), "\\x7F\\x80\\xE9\\xFF");
    // The reader also takes lower-case hex, although the writer only writes upper case.
    EXPECT_EQ(UnescapeBytes("\\x0d\\x0A"), "\r\n");
}

TEST(Escape, RefusesWhatItNeverWrites)
{
    // The cases are a trailing lone backslash, a short or non-hex escape, an unknown escape
    // letter, a raw tab and a raw high byte.
    for (const char* text : {"\\", "a\\", "\\x", "\\x4", "\\xG1", "\\y", "tab\there", "\xE9"})
        EXPECT_THROW(UnescapeBytes(text), FormatError) << text;
}

TEST(RecordTime, FormatsAndReadsBackUtcToTheMillisecond)
{
    const struct {
        Time At;
        const char* Text;
    } cases[] = {
        {At(2026, 12, 16, 14, 3, 7, 412), "2026-12-16T14:03:07.412Z"},
        {At(1970, 1, 1, 0, 0, 0, 0), "1970-01-01T00:00:00.000Z"},
        {At(2024, 2, 29, 23, 59, 59, 999), "2024-02-29T23:59:59.999Z"},
    };
    // The cases cover the epoch's first millisecond and the last millisecond of a leap day.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTime(c.At), c.Text);
        EXPECT_EQ(ParseTime(c.Text), c.At) << c.Text;
    }
    // The bad texts in turn: no Z, a space for T, February 30, hour 24, two millisecond digits, a
    // letter in the month, second 60, and a sign in the year.
    for (const char* bad : {"2026-12-16T14:03:07.412", "2026-12-16 14:03:07.412Z", "2026-02-30T00:00:00.000Z",
                            "2026-12-16T24:00:00.000Z", "2026-12-16T14:03:07.41Z", "2026-1a-16T14:03:07.412Z",
                            "2026-12-16T14:03:60.000Z", "+026-12-16T14:03:07.412Z"})
        EXPECT_FALSE(ParseTime(bad)) << bad;
}

TEST(RecordLine, ReadsBackWhatItWrites)
{
    // One record of each kind, plus bytes holding NUL, a backslash, a space and 0xFF, and an empty
    // record.
    const Record cases[] = {
        {At(2026, 12, 16, 14, 3, 7, 412), Kind::Received, "$GPGGA,140307.00*5C\r\n"},
        {At(2026, 12, 16, 14, 3, 7, 950), Kind::Sent, "$PMTK220,1000*1F\r\n"},
        {At(2026, 12, 16, 14, 3, 9, 1), Kind::Event, "device gone"},
        {At(2026, 12, 16, 14, 3, 9, 2), Kind::Received, std::string("\0\\ \xFF", 4)},
        {At(2026, 12, 16, 14, 3, 9, 3), Kind::Sent, ""},
    };
    for (const auto& item : cases) {
        const std::string line = FormatRecord(item);
        EXPECT_EQ(ParseRecord(line), item) << line;
        // A trailing CR, as left by CRLF line ends, is dropped before the line is read.
        EXPECT_EQ(ParseRecord(line + "\r"), item) << line;
    }
    // The layout is the time, a space, '<' for received, a space, then the escaped bytes.
    EXPECT_EQ(FormatRecord(cases[0]), "2026-12-16T14:03:07.412Z < $GPGGA,140307.00*5C\\x0D\\x0A");
    EXPECT_EQ(FormatRecord(cases[2]), "2026-12-16T14:03:09.001Z # device gone");
}

TEST(RecordLine, HeadingsAndBlankLinesAreNoRecords)
{
    // An empty line or a lone CR gives no record instead of throwing.
    EXPECT_FALSE(ParseRecord(""));
    EXPECT_FALSE(ParseRecord("\r"));
    EXPECT_FALSE(ParseRecord(HeadingLine("0.1", "COM7 (/dev/pts/3), 38400 8N1, flow none")));
    EXPECT_EQ(HeadingLine("0.1", "COM7 (/dev/pts/3), 38400 8N1, flow none"),
              "# talmorin-terminal 0.1 session, COM7 (/dev/pts/3), 38400 8N1, flow none");
    // A device name cannot start a line of its own in the heading.
    EXPECT_EQ(HeadingLine("0.1", "COM7 (/tmp/a\nb)"), "# talmorin-terminal 0.1 session, COM7 (/tmp/a\\x0Ab)");
}

TEST(RecordLine, RefusesLinesThatAreNoRecords)
{
    for (const char* line : {"hello", "2026-12-16T14:03:07.412Z", "2026-12-16T14:03:07.412Z ", "2026-12-16T14:03:07.412Z x a",
                             "2026-12-16T14:03:07.412Z <a", "2026-12-16T14:03:07.412Z < \\q",
                             "2026-12-16T14:03:07.412Z<abc"})
        EXPECT_THROW(ParseRecord(line), FormatError) << line;
}

// In a file whose lines end with CR alone, the whole file is one line: one that starts
// with the heading would pass every record over as a note.
TEST(RecordLine, RefusesANoteWithACrInside)
{
    try {
        ParseRecord("# heading\r2026-12-16T14:03:07.412Z < A\r");
        ADD_FAILURE() << "taken as a note";
    } catch (const FormatError& error) {
        // "# heading" is nine characters, so the CR is column 10, counting from 1.
        EXPECT_STREQ(error.what(), "a CR at column 10, inside the line: lines that end with CR alone are not taken");
    }
}

} // namespace

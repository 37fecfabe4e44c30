/*
 * Queues status lines within a byte limit; a line that does not fit is counted, and a count line
 * goes out just before the next line that fits.
 */
#include "StatusLines.h"

namespace talker {

void StatusLines::Add(const std::string& Line)
{
    const std::string text = Line + '\n';
    const std::string leftOut = FLeftOut > 0 ? LeftOutLine() : std::string();
    // The count line and Line are queued together or not at all.
    if (!Fits(leftOut.size() + text.size())) {
        ++FLeftOut;
        FOut.WriteSome();
        return;
    }
    FLeftOut = 0;
    FOut.Add(leftOut + text);
}

void StatusLines::Finish()
{
    if (FLeftOut > 0)
        FOut.Add(LeftOutLine());
    FLeftOut = 0;
    FOut.Flush(StopPatience);
}

std::string StatusLines::LeftOutLine() const
{
    return "nmea-talker: " + std::to_string(FLeftOut) + " status " + (FLeftOut == 1 ? "line" : "lines") +
           " left out: standard error was not read\n";
}

} // namespace talker

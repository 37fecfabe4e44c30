#include "Replay.h"

#include "StopSignals.h"
#include "WholeFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace talker {
namespace {

// How much of a log is gone through between two looks for a stop signal.
constexpr std::size_t stopLookInterval = 65536;

bool Kept(std::string_view Line)
{
    return Line.find_first_not_of(" \t") != std::string_view::npos && Line.front() != '#';
}

// The sentence of Kept (as KeepSentences leaves it) that starts at From, with CR LF;
// From moves on to the next.
std::string TakeSentence(const std::string& Kept, std::size_t& From)
{
    const std::size_t end = Kept.find('\n', From);
    std::string sentence = Kept.substr(From, end - From) + "\r\n";
    From = end + 1;
    return sentence;
}

} // namespace

std::size_t KeepSentences(std::string& LogText, StopSignals* Stops)
{
    std::size_t kept = 0;
    std::size_t written = 0;
    std::size_t lastLook = 0;
    for (std::size_t from = 0; from < LogText.size();) {
        const std::size_t end = std::min(LogText.find('\n', from), LogText.size());
        std::string_view line(LogText.data() + from, end - from);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        from = end + 1;
        if (Kept(line)) {
            // Never ahead of what has been read, but for the '\n' a last line lacks.
            std::memmove(LogText.data() + written, line.data(), line.size());
            written += line.size();
            if (written == LogText.size())
                LogText.push_back('\n');
            else
                LogText[written] = '\n';
            ++written;
            ++kept;
        }
        if (Stops && from - lastLook >= stopLookInterval) {
            lastLook = from;
            if (const auto signal = Stops->Take())
                throw StopRequested(*signal);
        }
    }
    LogText.resize(written);
    return kept;
}

std::vector<std::string> ReplaySentences(std::string_view LogText)
{
    std::string text(LogText);
    KeepSentences(text);
    std::vector<std::string> sentences;
    for (std::size_t from = 0; from < text.size();)
        sentences.push_back(TakeSentence(text, from));
    return sentences;
}

ReplayLog::ReplayLog(const std::filesystem::path& File, bool Once, StopSignals* Stops) : FOnce(Once)
{
    std::optional<std::string> text = ReadWholeFile(File, MostBytes, Stops);
    if (!text)
        throw std::runtime_error("cannot replay " + File.string() + ": longer than " + std::to_string(MostBytes >> 20) +
                                 " MiB");
    FSize = KeepSentences(*text, Stops);
    if (FSize == 0)
        throw std::runtime_error(File.string() + " holds no sentences to replay");
    FSentences = std::move(*text);
}

std::string ReplayLog::Next(Pacer* /*Line*/)
{
    std::string sentence = TakeSentence(FSentences, FNext);
    if (FNext == FSentences.size()) {
        FNext = 0;
        ++FPasses;
    }
    return sentence;
}

} // namespace talker

#include "Replay.h"

#include "WholeFile.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace talker {

std::vector<std::string> ReplaySentences(std::string_view LogText)
{
    std::vector<std::string> sentences;
    while (!LogText.empty()) {
        const std::size_t end = LogText.find('\n');
        std::string_view line = LogText.substr(0, end);
        LogText.remove_prefix(end == std::string_view::npos ? LogText.size() : end + 1);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
            continue;
        sentences.push_back(std::string(line) + "\r\n");
    }
    return sentences;
}

ReplayLog::ReplayLog(const std::filesystem::path& File, bool Once, StopSignals* Stops) : FOnce(Once)
{
    const std::optional<std::string> text = ReadWholeFile(File, MostBytes, Stops);
    if (!text)
        throw std::runtime_error("cannot replay " + File.string() + ": longer than " + std::to_string(MostBytes >> 20) +
                                 " MiB");
    FSentences = ReplaySentences(*text);
    if (FSentences.empty())
        throw std::runtime_error(File.string() + " holds no sentences to replay");
}

std::string ReplayLog::Next(Pacer* /*Line*/)
{
    const std::string& sentence = FSentences[FNext];
    FNext = (FNext + 1) % FSentences.size();
    if (FNext == 0)
        ++FPasses;
    return sentence;
}

} // namespace talker

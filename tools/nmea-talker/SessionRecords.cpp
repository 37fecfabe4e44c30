#include "SessionRecords.h"

#include "session/Escape.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace talker {

SessionRecords::SessionRecords(const std::filesystem::path& File) : FPath(File)
{
    std::error_code error;
    const auto status = std::filesystem::status(File, error);
    if (error)
        throw std::runtime_error("cannot read " + File.string() + ": " + error.message());
    if (!std::filesystem::is_regular_file(status))
        throw std::runtime_error("cannot replay " + File.string() +
                                 ": not a regular file (a session is read twice: checked, then sent)");
    FIn.open(File, std::ios::binary);
    if (!FIn)
        throw std::runtime_error("cannot read " + File.string() + ": " + std::strerror(errno));
}

std::optional<session::Record> SessionRecords::Next()
{
    while (std::getline(FIn, FLine)) {
        ++FLines;
        FBytesRead += FLine.size() + 1;
        try {
            if (auto item = session::ParseRecord(FLine))
                return item;
        } catch (const session::FormatError& error) {
            throw std::runtime_error(FPath.string() + ", line " + std::to_string(FLines) + ": " + error.what());
        }
    }
    if (FIn.bad())
        throw std::runtime_error("cannot read " + FPath.string() + ": " + std::strerror(errno));
    return std::nullopt;
}

void SessionRecords::Rewind()
{
    FIn.clear();
    FIn.seekg(0);
    FLines = 0;
    FBytesRead = 0;
}

} // namespace talker

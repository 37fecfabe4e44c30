/*
 * Reads a session file through a fixed buffer one line at a time, parsing each line into a record
 * and counting lines and bytes. Next skips lines that parse to no record and adds the file and
 * line number to format errors. Rewind resets the stream and the counts so the file can be read
 * from the start again.
 */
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
    while (ReadLine()) {
        try {
            if (auto item = session::ParseRecord(FLine))
                return item;
        } catch (const session::FormatError& error) {
            throw LineError(error.what());
        }
    }
    if (FIn.bad())
        throw std::runtime_error("cannot read " + FPath.string() + ": " + std::strerror(errno));
    return std::nullopt;
}

bool SessionRecords::ReadLine()
{
    FIn.getline(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
    const auto taken = static_cast<std::size_t>(FIn.gcount());   // with the '\n', if there is one
    // Nothing extracted and fail set: the previous line was the last.
    if (taken == 0 && FIn.fail())
        return false;
    ++FLines;
    FBytesRead += taken;
    // Fail without bad after extracting means the buffer filled before any '\n' came.
    if (FIn.fail() && !FIn.bad())
        throw LineError("longer than " + std::to_string(MostLineBytes) + " bytes, which no session's lines are");
    // Only a last line without a line end stops at eof; every other line has its '\n' counted in
    // gcount.
    FLine.assign(FBuffer.data(), FIn.eof() ? taken : taken - 1);
    return true;
}

std::runtime_error SessionRecords::LineError(const std::string& What) const
{
    return std::runtime_error(FPath.string() + ", line " + std::to_string(FLines) + ": " + What);
}

void SessionRecords::Rewind()
{
    // The eof and fail bits left by the last read would otherwise make seekg and later reads fail.
    FIn.clear();
    FIn.seekg(0);
    FLines = 0;
    FBytesRead = 0;
}

} // namespace talker

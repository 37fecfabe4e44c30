#pragma once

#include "session/Record.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace talker {

// The records of a session file, read a line at a time so that a long session takes
// no more memory than its longest line, and read again from the start when asked.
class SessionRecords {
public:
    // The longest line taken: far more than any record, so that a file of other things
    // (or without line ends) is refused before it fills the memory.
    static constexpr std::size_t MostLineBytes = std::size_t{1} << 20;

    // Only a regular file is taken: a session is read twice, checked and then sent.
    // Throws std::runtime_error naming the file and the reason.
    explicit SessionRecords(const std::filesystem::path& File);

    // The next record; nullopt at the end. Throws std::runtime_error naming the file
    // and the line for a line that is no record, and when the file cannot be read.
    std::optional<session::Record> Next();
    // Back to the first line.
    void Rewind();

    // The lines read so far, and their bytes, line ends included.
    std::size_t Lines() const { return FLines; }
    std::size_t BytesRead() const { return FBytesRead; }
    const std::filesystem::path& Path() const { return FPath; }

private:
    // The next line into FLine, without its '\n'; false at the end of the file.
    bool ReadLine();
    std::runtime_error LineError(const std::string& What) const;

    std::filesystem::path FPath;
    std::ifstream FIn;
    std::vector<char> FBuffer = std::vector<char>(MostLineBytes + 1);
    std::string FLine;
    std::size_t FLines = 0;
    std::size_t FBytesRead = 0;
};

} // namespace talker

#pragma once

#include "Record.h"

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace session {

// A session file being written: records gather in memory and go to the file at each
// Flush, so a reader of the file (tail -f) sees them as they come without a write per
// record during a flood. Only a regular file is taken: a FIFO without a reader, or a
// device, would stall the window that writes it.
class SessionFile {
public:
    // Makes File anew, or empties it, and writes Heading as its first line. Throws
    // std::runtime_error that names the file and the system's reason.
    SessionFile(const std::filesystem::path& File, std::string_view Heading);
    // Writes what is left; an error is not reported any more.
    ~SessionFile();
    SessionFile(const SessionFile&) = delete;
    SessionFile& operator=(const SessionFile&) = delete;

    void Write(const Record& Item);
    // Writes the records gathered since the last flush. Throws std::runtime_error when
    // the file takes them not (a full disk); they are dropped then, all but those it
    // took whole, and the file still ends at the end of a line.
    void Flush();

    const std::filesystem::path& Path() const noexcept { return FPath; }

private:
    // After a write that stopped short, cuts the file back to its last whole line, so
    // that no record runs into the next one written.
    void KeepWholeLines(std::size_t Written);

    std::filesystem::path FPath;
    int FFd = -1;
    off_t FLength = 0;   // the whole lines written
    std::string FWaiting;
};

} // namespace session

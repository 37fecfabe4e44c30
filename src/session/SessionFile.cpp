/*
 * Keeps a session file made of whole lines. The constructor opens File without blocking, refuses
 * anything but a regular file, empties it and writes the heading through Flush. Write only appends
 * a formatted record to FWaiting; Flush writes FWaiting out and adds its size to FLength. When a
 * write fails, KeepWholeLines cuts the file back to FLength plus the whole lines that did go out,
 * so the next Flush starts at the start of a line.
 */
#include "SessionFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace session {

namespace {

std::runtime_error FileError(const std::filesystem::path& File, const char* Doing, int Error)
{
    return std::runtime_error("Cannot " + std::string(Doing) + " the session file " + File.string() + ": " +
                              std::strerror(Error));
}

std::runtime_error NotRegular(const std::filesystem::path& File)
{
    return std::runtime_error("Cannot record into " + File.string() + ": it is not a regular file");
}

} // namespace

SessionFile::SessionFile(const std::filesystem::path& File, std::string_view Heading) : FPath(File)
{
    // Not blocking, so that a FIFO without a reader cannot hang the open; refused below.
    FFd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    // Opening a FIFO for writing without blocking fails with ENXIO when it has no reader; it is
    // refused as not a regular file.
    if (FFd < 0 && errno == ENXIO)
        throw NotRegular(File);
    if (FFd < 0)
        throw FileError(File, "open", errno);
    struct stat info {};
    const bool known = ::fstat(FFd, &info) == 0;
    // errno is kept before close, which may change it.
    const int statError = errno;
    if (!known || !S_ISREG(info.st_mode)) {
        ::close(FFd);
        FFd = -1;
        if (!known)
            throw FileError(File, "open", statError);
        throw NotRegular(File);
    }
    // The file is emptied only after fstat shows a regular file, so FLength starts at 0 and
    // matches the file.
    if (::ftruncate(FFd, 0) != 0) {
        const int error = errno;
        ::close(FFd);
        FFd = -1;
        throw FileError(File, "empty", error);
    }
    FWaiting.assign(Heading);
    FWaiting += '\n';
    try {
        // A constructor that throws runs no destructor, so the descriptor is closed here before
        // the error goes on.
        Flush();
    } catch (...) {
        ::close(FFd);
        FFd = -1;
        throw;
    }
}

SessionFile::~SessionFile()
{
    try {
        Flush();
    } catch (...) {
        // Nothing can be told any more; the records are lost with the full disk.
    }
    ::close(FFd);
}

void SessionFile::Write(const Record& Item)
{
    FWaiting += FormatRecord(Item);
    FWaiting += '\n';
}

void SessionFile::Flush()
{
    std::size_t done = 0;
    while (done < FWaiting.size()) {
        const ssize_t written = ::write(FFd, FWaiting.data() + done, FWaiting.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing of a non-empty buffer is taken as a full disk, so the
            // loop cannot spin.
            const int error = written < 0 ? errno : ENOSPC;
            KeepWholeLines(done);
            FWaiting.clear();
            throw FileError(FPath, "write", error);
        }
        done += static_cast<std::size_t>(written);
    }
    // FLength grows only once all of FWaiting is written, so it always ends on a line end.
    FLength += static_cast<off_t>(FWaiting.size());
    FWaiting.clear();
}

void SessionFile::KeepWholeLines(std::size_t Written)
{
    // For FWaiting "A\nBB\nCCC\n" and Written 6, the written part "A\nBB\nC" has its last LF at 4,
    // so FLength grows by 5 and the file is cut before the lone "C".
    const std::size_t lastLineEnd = std::string_view(FWaiting).substr(0, Written).rfind('\n');
    if (lastLineEnd != std::string_view::npos)
        FLength += static_cast<off_t>(lastLineEnd + 1);
    if (::ftruncate(FFd, FLength) != 0) {
        // Nothing more to do: the next records still go over the piece from its start.
    }
    ::lseek(FFd, FLength, SEEK_SET);
}

} // namespace session

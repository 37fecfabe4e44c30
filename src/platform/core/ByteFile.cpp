#include "ByteFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ByteFile::Open(const std::string& Path, bool Append) noexcept
{
    Close();
    // Close-on-exec keeps the file out of programs we start. Non-blocking, so that a
    // FIFO without a reader, or with one that stopped reading, fails instead of
    // hanging the window; a file on disk takes every byte either way. Appending
    // writes at the end of whatever the file holds by then, also what others added.
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= Append ? O_APPEND : O_CREAT | O_TRUNC;
    const int fd = ::open(Path.c_str(), flags, 0666);
    if (fd < 0)
        return errno;
    FFd = fd;
    return 0;
}

void ByteFile::Close() noexcept
{
    if (FFd < 0)
        return;
    // The bytes are in the file already; a failing close has nothing left to lose.
    ::close(FFd);
    FFd = -1;
}

int ByteFile::Write(const void* Data, std::size_t Count, std::size_t* Written) noexcept
{
    std::size_t ignored = 0;
    std::size_t& total = Written ? *Written : ignored;
    total = 0;
    if (FFd < 0)
        return EBADF;
    const char* next = static_cast<const char*>(Data);
    while (total < Count) {
        const ssize_t written = ::write(FFd, next + total, Count - total);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        total += static_cast<std::size_t>(written);
    }
    return 0;
}

std::int64_t ByteFile::Size() const noexcept
{
    struct stat status {};
    if (FFd < 0 || fstat(FFd, &status) != 0)
        return -1;
    return static_cast<std::int64_t>(status.st_size);
}

#include "WholeFile.h"

#include "StopSignals.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talker {
namespace {

[[noreturn]] void CannotRead(const std::filesystem::path& File, int Error)
{
    throw std::runtime_error("cannot read " + File.string() + ": " + std::strerror(Error));
}

// A descriptor that is closed when this goes.
struct Descriptor {
    int Fd;
    ~Descriptor() { close(Fd); }
};

// The size of what Fd reads when it is a regular file, known before it is read.
std::optional<std::uintmax_t> RegularFileSize(int Fd)
{
    struct stat status {};
    if (fstat(Fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::uintmax_t>(status.st_size);
}

// Waits until File (open as Fd) has input or its end to read. A pipe that never had a
// writer reports neither: this waits for the writer.
void AwaitInput(int Fd, const std::filesystem::path& File, StopSignals* Stops)
{
    for (;;) {
        pollfd watched[2] = {{Fd, POLLIN, 0}, {Stops ? Stops->Fd() : -1, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR)
            CannotRead(File, errno);
        if (watched[1].revents & POLLIN) {
            if (const auto signal = Stops->Take())
                throw StopRequested(*signal);
        }
        if (watched[0].revents)
            return;
    }
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& File, std::size_t MostBytes, StopSignals* Stops)
{
    // Non-blocking, or opening a named pipe would wait for a writer.
    const Descriptor in{::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.Fd < 0)
        CannotRead(File, errno);
    // A file too large is told at once; other sources have to be read to tell.
    const auto size = RegularFileSize(in.Fd);
    if (size && *size > MostBytes)
        return std::nullopt;
    std::string text;
    text.reserve(static_cast<std::size_t>(size.value_or(0)));
    char buffer[65536];
    for (;;) {
        // One read a wait, so that a source that never runs dry lets a stop signal in.
        AwaitInput(in.Fd, File, Stops);
        const ssize_t n = read(in.Fd, buffer, sizeof buffer);
        if (n > 0) {
            if (static_cast<std::size_t>(n) > MostBytes - text.size())
                return std::nullopt;
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return text;   // after poll said ready: the end
        } else if (errno != EAGAIN && errno != EINTR) {
            CannotRead(File, errno);
        }
    }
}

} // namespace talker

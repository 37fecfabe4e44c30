#include "WholeFile.h"

#include "StopSignals.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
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

} // namespace

std::string ReadWholeFile(const std::filesystem::path& File, StopSignals* Stops)
{
    // Non-blocking, or opening a named pipe would wait for a writer.
    const Descriptor in{::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.Fd < 0)
        CannotRead(File, errno);
    std::string text;
    char buffer[65536];
    for (;;) {
        // A pipe that never had a writer reports neither input nor an end: poll waits
        // for the writer. A read of 0 after poll said ready is the end.
        pollfd watched[2] = {{in.Fd, POLLIN, 0}, {Stops ? Stops->Fd() : -1, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR)
            CannotRead(File, errno);
        if (watched[1].revents & POLLIN) {
            if (const auto signal = Stops->Take())
                throw StopRequested(*signal);
        }
        if (!watched[0].revents)
            continue;
        for (;;) {
            const ssize_t n = read(in.Fd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                return text;
            } else if (errno == EAGAIN || errno == EINTR) {
                break;
            } else {
                CannotRead(File, errno);
            }
        }
    }
}

} // namespace talker

/*
 * Opens a serial device for the talker without blocking and without making it the controlling
 * terminal, and sets it raw at the given baud. If a setup step throws, the descriptor is closed
 * before rethrowing. FarEndOpen polls without waiting, to notice a device that has gone.
 */
#include "DeviceLine.h"

#include "LineSettings.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace talker {

// Absolute: a link to a relative path would count from the links directory.
DeviceLine::DeviceLine(const std::filesystem::path& Path, unsigned Baud) : FPath(std::filesystem::absolute(Path))
{
    // Opened by the path as given; FPath, made absolute, serves for messages and for linking.
    FFd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FFd < 0) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "cannot open " + Path.string());
    }
    try {
        if (!isatty(FFd))
            throw std::system_error(ENOTTY, std::generic_category(), Path.string() + " is no serial device");
        SetRawLine(FFd, Baud);
        // Discards anything queued in either direction before the line was set.
        tcflush(FFd, TCIOFLUSH);
    } catch (...) {
        close(FFd);
        throw;
    }
}

DeviceLine::~DeviceLine()
{
    close(FFd);
}

bool DeviceLine::FarEndOpen()
{
    // No events are asked for: poll reports hang-up, error and invalid descriptor regardless.
    pollfd state{FFd, 0, 0};
    if (poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL)))
        throw std::runtime_error("lost " + FPath.string());
    return true;
}

} // namespace talker

/*
 * Puts a descriptor's line into raw mode at one of the standard speeds, eight data bits, no
 * parity, one stop bit, without flow control.
 */
#include "LineSettings.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <termios.h>

namespace talker {
namespace {

speed_t SpeedCode(unsigned Baud)
{
    // Only these speeds are known; any other throws before tcsetattr, so the line keeps its old
    // settings.
    switch (Baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: throw std::invalid_argument("no line speed for " + std::to_string(Baud) + " baud");
    }
}

} // namespace

void SetRawLine(int Fd, unsigned Baud)
{
    termios settings{};
    if (tcgetattr(Fd, &settings) != 0) {
        // errno is saved before the message is built, since building strings can change it.
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "cannot read the line settings");
    }
    cfmakeraw(&settings);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    settings.c_cflag |= CLOCAL | CREAD;
    // With cfmakeraw's eight data bits, this gives 8N1 without hardware flow control.
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB);
    // A read returns as soon as one byte is there, with no timer.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, SpeedCode(Baud));
    cfsetospeed(&settings, SpeedCode(Baud));
    if (tcsetattr(Fd, TCSANOW, &settings) != 0) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "cannot set the line to " + std::to_string(Baud) + " baud");
    }
}

} // namespace talker

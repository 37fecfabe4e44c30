#include "PseudoTerminalLine.h"

#include "LineSettings.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace talker {
namespace {

[[noreturn]] void Fail(int Error, const std::string& What)
{
    throw std::system_error(Error, std::generic_category(), What);
}

int OpenSlave(const std::filesystem::path& Path)
{
    return ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

PseudoTerminalLine::PseudoTerminalLine(unsigned Baud)
{
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FMaster < 0) {
        const int error = errno;
        Fail(error, "cannot open a pseudo-terminal");
    }
    char name[128] = {};
    if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0 || ptsname_r(FMaster, name, sizeof name) != 0) {
        const int error = errno;
        close(FMaster);
        Fail(error, "cannot set up the pseudo-terminal");
    }
    FSlavePath = name;

    // Open once and close: raw settings for whoever opens it next (a cooked slave
    // would echo our own sentences back to us), and POLLHUP from now on while nobody
    // has it open.
    const int slave = OpenSlave(FSlavePath);
    if (slave < 0) {
        const int error = errno;
        close(FMaster);
        Fail(error, "cannot open " + FSlavePath.string());
    }
    try {
        SetRawLine(slave, Baud);
    } catch (...) {
        close(slave);
        close(FMaster);
        throw;
    }
    close(slave);
}

PseudoTerminalLine::~PseudoTerminalLine()
{
    close(FMaster);
}

bool PseudoTerminalLine::FarEndOpen()
{
    pollfd state{FMaster, 0, 0};
    const bool open = poll(&state, 1, 0) >= 0 && !(state.revents & POLLHUP);
    if (FWasOpen && !open)
        DropUnread();
    FWasOpen = open;
    return open;
}

void PseudoTerminalLine::DropUnread()
{
    // The master can only drop what has not reached the slave's line discipline yet;
    // the rest goes through a slave descriptor of our own, for a moment.
    tcflush(FMaster, TCOFLUSH);
    const int slave = OpenSlave(FSlavePath);
    if (slave >= 0) {
        tcflush(slave, TCIFLUSH);
        close(slave);
    }
}

} // namespace talker

/*
 * Reads a terminal's kernel settings with the TCGETS2 ioctl, copying the flags, both speeds and
 * start/stop characters, throwing std::system_error on failure.
 */
#include "KernelTermios.h"

#include <cerrno>
#include <system_error>

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace testing_support {

KernelTermios ReadKernelTermios(int Fd)
{
    termios2 kernel{};
    if (ioctl(Fd, TCGETS2, &kernel) != 0)
        throw std::system_error(errno, std::generic_category(), "TCGETS2");
    return {kernel.c_iflag, kernel.c_cflag, kernel.c_ispeed, kernel.c_ospeed, kernel.c_cc[VSTART],
            kernel.c_cc[VSTOP]};
}

} // namespace testing_support

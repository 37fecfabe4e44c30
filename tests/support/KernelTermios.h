#pragma once

#include <cstdint>

namespace testing_support {

// A device's line settings as the kernel holds them (termios2), read from the far
// side of a test's pseudo-terminal.
struct KernelTermios {
    std::uint32_t IFlag = 0;
    std::uint32_t CFlag = 0;
    std::uint32_t InputSpeed = 0;
    std::uint32_t OutputSpeed = 0;
    std::uint8_t Start = 0;
    std::uint8_t Stop = 0;
};

KernelTermios ReadKernelTermios(int Fd);

} // namespace testing_support

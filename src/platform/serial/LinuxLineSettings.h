#pragma once

#include "DeviceControlBlock.h"

#include <cstdint>

// The device control block as Linux line settings. Kept apart because the kernel's
// termios2 (arbitrary bit rates) and glibc's <termios.h> cannot share a file: only
// LinuxLineSettings.cpp sees the kernel's header; others see this neutral copy.
namespace serial::linux_line {

struct LineTermios {
    std::uint32_t IFlag = 0;
    std::uint32_t OFlag = 0;
    std::uint32_t CFlag = 0;
    std::uint32_t LFlag = 0;
    std::uint32_t Speed = 0;   // bits per second, in and out
    std::uint8_t Start = 0;    // Xon character
    std::uint8_t Stop = 0;     // Xoff character
};

bool ReadTermios(int Fd, LineTermios& Result);
bool WriteTermios(int Fd, const LineTermios& Value);

// Each applies one field of the block; false (EINVAL in LastError) when Linux cannot
// do it. Sizes 5 to 8; parity none, odd, even, mark, space; one or two stop bits,
// and one and a half only with 5 data bits (where a UART makes 1.5 of "two").
bool ApplySpeed(LineTermios& Line, std::uint32_t BaudRate);
bool ApplyByteSize(LineTermios& Line, std::uint8_t ByteSize);
bool ApplyParity(LineTermios& Line, std::uint8_t Parity, bool CheckParity);
bool ApplyStopBits(LineTermios& Line, std::uint8_t StopBits, std::uint8_t ByteSize);
// Xon/Xoff in and out with their characters, and CTS/RTS hardware flow.
void ApplyFlowControl(LineTermios& Line, const DeviceControlBlock& Block);
// Raw transfer: no line editing, echo, signals or newline translation; reads return
// at once with what is waiting.
void ApplyRawMode(LineTermios& Line);

// The whole block onto Line, field by field; false when a field cannot be done.
bool Apply(LineTermios& Line, const DeviceControlBlock& Block);

// What Line says of the fields termios has, written into Block.
void Describe(const LineTermios& Line, DeviceControlBlock& Block);

bool HardwareFlow(const LineTermios& Line);

} // namespace serial::linux_line

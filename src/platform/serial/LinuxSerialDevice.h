#pragma once

#include "SerialDevice.h"

#include <mutex>

namespace serial {

// A serial device of the running Linux system: a UART, a USB adapter or a
// pseudo-terminal, driven through termios and ioctl.
class LinuxSerialDevice final : public Device {
public:
    // Opens Path exclusively; nullptr with LastError set on failure.
    static std::unique_ptr<LinuxSerialDevice> Open(const std::string& Path);
    ~LinuxSerialDevice() override;

    const std::string& Path() const noexcept override { return FPath; }
    int Fd() const noexcept { return FFd; }

    bool SetQueueSizes(std::uint32_t InputSize, std::uint32_t OutputSize) override;
    bool SetTimeouts(const Timeouts& Value) override;
    bool SetEventMask(std::uint32_t Mask) override;
    bool Purge(std::uint32_t Flags) override;
    bool EscapeFunction(std::uint32_t Function) override;
    bool ReadStatus(Status& Result) override;
    bool GetState(DeviceControlBlock& Block) override;
    bool SetState(const DeviceControlBlock& Block) override;
    bool GetModemStatus(std::uint32_t& Status) override;
    bool GetProperties(CommProperties& Result) override;

private:
    LinuxSerialDevice(int Fd, std::string Path);

    void ApplyModemLines(const DeviceControlBlock& Block);
    bool SetRs485(bool Enable);

    int FFd;
    std::string FPath;
    std::mutex FMutex;
    std::uint32_t FInputSize = 0;
    std::uint32_t FOutputSize = 0;
    std::uint32_t FEventMask = 0;
    Timeouts FTimeouts;
    // What termios has no place for (limits, DSR flow, DTR/RTS modes, characters)
    // is kept from the last block written.
    DeviceControlBlock FBlock = DefaultDeviceControlBlock();
    bool FHardwareFlow = false;
    bool FRs485 = false;
};

} // namespace serial

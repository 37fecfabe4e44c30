#pragma once

#include "TalkerLine.h"

namespace talker {

// A serial device given by path, such as a USB adapter with a cable to the far end.
// The talker takes no lock on it, so that the COM name can be opened through it.
class DeviceLine : public TalkerLine {
public:
    // Throws std::system_error when the device cannot be opened or is no serial device.
    DeviceLine(const std::filesystem::path& Path, unsigned Baud);
    ~DeviceLine() override;
    DeviceLine(const DeviceLine&) = delete;
    DeviceLine& operator=(const DeviceLine&) = delete;

    int Fd() const override { return FFd; }
    // The path as given, made absolute.
    const std::filesystem::path& DevicePath() const override { return FPath; }
    // Always: a real line carries bytes whether or not anyone listens. Throws when
    // the device has gone (unplugged, or the far side of a pseudo-terminal closed).
    bool FarEndOpen() override;

private:
    int FFd = -1;
    std::filesystem::path FPath;
};

} // namespace talker

#pragma once

#include "DeviceControlBlock.h"

#include <cstdint>
#include <vector>

namespace serial {

// Received bytes between the device and the reader. Bytes pass through it so that
// what Linux does not do at the driver is done here, as they arrive: null bytes
// dropped (fNull) and the event character noticed (EV_RXFLAG).
class InputQueue {
public:
    void SetCapacity(std::uint32_t Bytes) { FCapacity = Bytes ? Bytes : 4096; }
    std::uint32_t Capacity() const noexcept { return FCapacity; }
    std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(FData.size() - FHead); }
    std::uint32_t Room() const noexcept { return FCapacity > Size() ? FCapacity - Size() : 0; }

    // Filters Count bytes at Data in place as the block says; returns how many are
    // left and whether the event character was among them.
    static std::uint32_t Filter(char* Data, std::uint32_t Count, const DeviceControlBlock& Block, bool& EventChar);

    void Append(const char* Data, std::uint32_t Count);
    // Moves up to Count bytes to Buffer; returns how many.
    std::uint32_t Take(char* Buffer, std::uint32_t Count);
    void Clear();

private:
    std::vector<char> FData;
    std::size_t FHead = 0;
    std::uint32_t FCapacity = 4096;
};

} // namespace serial

/*
 * Holds received bytes in a vector that is read from a head index: Filter works on a chunk in
 * place before Append adds it at the end, and Take copies from the head and advances it. The bytes
 * before the head are dropped only when the queue empties or they outgrow what is left, so most
 * reads cost only a copy.
 */
#include "InputQueue.h"

#include <algorithm>
#include <cstring>

namespace serial {

std::uint32_t InputQueue::Filter(char* Data, std::uint32_t Count, const DeviceControlBlock& Block, bool& EventChar)
{
    // Looked for before nulls are dropped, so an event character of zero is still noticed when
    // fNull removes it.
    EventChar = std::find(Data, Data + Count, Block.EvtChar) != Data + Count;
    if (!(Block.Flags & fNull))
        return Count;
    return static_cast<std::uint32_t>(std::remove(Data, Data + Count, '\0') - Data);
}

void InputQueue::Append(const char* Data, std::uint32_t Count)
{
    FData.insert(FData.end(), Data, Data + Count);
}

std::uint32_t InputQueue::Take(char* Buffer, std::uint32_t Count)
{
    const std::uint32_t n = std::min(Count, Size());
    if (n == 0)
        return 0;
    std::memcpy(Buffer, FData.data() + FHead, n);
    FHead += n;
    // Move the rest to the front only once it is the smaller part.
    if (FHead == FData.size()) {
        FData.clear();
        FHead = 0;
    } else if (FHead > FData.size() / 2) {
        FData.erase(FData.begin(), FData.begin() + static_cast<std::ptrdiff_t>(FHead));
        FHead = 0;
    }
    return n;
}

void InputQueue::Clear()
{
    FData.clear();
    FHead = 0;
}

} // namespace serial

/*
 * Stores queued bytes in one fixed block. Write appends at FSize and Peek copies from the front.
 * Read is Peek followed by Remove, which shifts the rest down to offset zero.
 */
#include "VaCommBuffer.h"

#include <algorithm>
#include <cstring>

// A size of 0 or below still gets one byte.
TVaCommBuffer::TVaCommBuffer(int BufSize)
    : FData(std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(std::max(BufSize, 1))))
{
}

void TVaCommBuffer::Write(const void* Buf, int Count)
{
    std::memcpy(FData.get() + FSize, Buf, static_cast<std::size_t>(Count));
    FSize += Count;
}

void TVaCommBuffer::Peek(void* Buf, int Count) const
{
    std::memcpy(Buf, FData.get(), static_cast<std::size_t>(Count));
}

void TVaCommBuffer::Read(void* Buf, int Count)
{
    Peek(Buf, Count);
    Remove(Count);
}

void TVaCommBuffer::Remove(int Count)
{
    if (Count >= FSize) {
        FSize = 0;
        return;
    }
    std::memmove(FData.get(), FData.get() + Count, static_cast<std::size_t>(FSize - Count));
    FSize -= Count;
}

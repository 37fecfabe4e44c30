#pragma once

#include "platform/core/Object.h"

#include <memory>

// The output queue: one block, allocated once, whose queued bytes always start at its
// beginning. It does not check its capacity: its callers make sure of room.
class TVaCommBuffer : public TObject {
public:
    explicit TVaCommBuffer(int BufSize);

    int Size() const noexcept { return FSize; }
    char* DataPtr() noexcept { return FData.get(); }
    void Clear() noexcept { FSize = 0; }
    void Write(const void* Buf, int Count);
    void Peek(void* Buf, int Count) const;
    void Read(void* Buf, int Count);
    // Drops the first Count bytes (all of them when Count is larger).
    void Remove(int Count);

private:
    std::unique_ptr<char[]> FData;
    int FSize = 0;
};

#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start on a monotonic clock, wrapping to 0 after
// 2^32 - 1 like the platform's tick counter.
std::uint32_t GetTickCount() noexcept;

void Sleep(std::uint32_t Milliseconds);

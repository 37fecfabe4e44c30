#pragma once

#include <cstdint>

// A time-out measured on the wrapping 32-bit millisecond tick counter.
struct TVaTimeout {
    std::uint32_t TickStart = 0;
    std::uint32_t Timeout = 0;
};

void BeginTimeout(TVaTimeout& T, std::uint32_t Timeout);
void BeginTimeout(TVaTimeout& T, std::uint32_t Timeout, std::uint32_t Now);

// True when more than T.Timeout milliseconds have passed since T.TickStart; the
// difference is taken modulo 2^32, so a wait across the counter's wrap measures true.
bool TimeoutExpired(const TVaTimeout& T);
bool TimeoutExpired(const TVaTimeout& T, std::uint32_t Now);
// Milliseconds left before T expires (0 once it has).
std::uint32_t TimeoutRemaining(const TVaTimeout& T);

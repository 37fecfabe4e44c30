/*
 * Starts and tests time-outs on the tick counter; the forms without Now pass GetTickCount to the
 * ones with Now, which hold the arithmetic.
 */
#include "VaUtils.h"

#include "platform/core/TickCount.h"

void BeginTimeout(TVaTimeout& T, std::uint32_t Timeout)
{
    BeginTimeout(T, Timeout, GetTickCount());
}

void BeginTimeout(TVaTimeout& T, std::uint32_t Timeout, std::uint32_t Now)
{
    T.TickStart = Now;
    T.Timeout = Timeout;
}

bool TimeoutExpired(const TVaTimeout& T)
{
    return TimeoutExpired(T, GetTickCount());
}

bool TimeoutExpired(const TVaTimeout& T, std::uint32_t Now)
{
    // Unsigned subtraction across the wrap: TickStart 0xFFFFFFF0 and Now 0x10 give 32.
    const std::uint32_t elapsed = Now - T.TickStart;
    return elapsed > T.Timeout;
}

std::uint32_t TimeoutRemaining(const TVaTimeout& T)
{
    const std::uint32_t elapsed = GetTickCount() - T.TickStart;
    return elapsed < T.Timeout ? T.Timeout - elapsed : 0;
}

/*
 * Reads the monotonic steady clock in milliseconds, cut to 32 bits, and sleeps the calling thread.
 */
#include "TickCount.h"

#include <chrono>
#include <thread>

std::uint32_t GetTickCount() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Sleep(std::uint32_t Milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

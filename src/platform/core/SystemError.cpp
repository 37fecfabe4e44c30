/*
 * Keeps a per-thread last error code and turns error codes into the system's message text, trimmed
 * at the end.
 */
#include "SystemError.h"

#include <cstring>

namespace {
// thread_local, so each thread reads only what it set itself.
thread_local int lastError = 0;
}

int GetLastError() noexcept
{
    return lastError;
}

void SetLastError(int Code) noexcept
{
    lastError = Code;
}

std::string SysErrorMessage(int Code)
{
    char buffer[256];
    // GNU strerror_r: returns either buffer or a static string.
    std::string text = strerror_r(Code, buffer, sizeof buffer);
    // Drops trailing spaces, control bytes and full stops.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) < 33 || text.back() == '.'))
        text.pop_back();
    return text;
}

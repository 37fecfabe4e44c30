/*
 * Tests SysErrorMessage, which gives the system's text for an error number without a final full
 * stop and describes unknown numbers by their value. Tests that the value set by SetLastError
 * belongs to the thread that set it.
 */
#include "platform/core/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(SysErrorMessage, GivesTheSystemTextWithoutTrailingFullStop)
{
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(SysErrorMessage(EBUSY), "Device or resource busy");
    EXPECT_EQ(SysErrorMessage(EINVAL), "Invalid argument");
    EXPECT_EQ(SysErrorMessage(99999), "Unknown error 99999");
}

TEST(LastError, BelongsToTheCallingThread)
{
    SetLastError(EBUSY);
    int seenElsewhere = -1;
    std::thread other([&] { seenElsewhere = GetLastError(); SetLastError(EIO); });
    other.join();
    // The new thread starts at 0, and its own SetLastError(EIO) leaves this thread's EBUSY as it
    // was.
    EXPECT_EQ(seenElsewhere, 0);
    EXPECT_EQ(GetLastError(), EBUSY);
}

} // namespace

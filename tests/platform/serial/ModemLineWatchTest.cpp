// The wait for modem-line changes, driven by a pipe in place of a serial driver: a
// byte in the pipe is a change, and a read on an empty pipe blocks as TIOCMIWAIT does.
#include "platform/serial/ModemLineWatch.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>

#include <unistd.h>

using serial::ModemLineWatch;
using testing_support::WaitUntil;

namespace {

class Pipe {
public:
    Pipe()
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        ReadFd = fds[0];
        WriteFd = fds[1];
    }
    ~Pipe()
    {
        close(ReadFd);
        close(WriteFd);
    }
    void Change() { ASSERT_EQ(write(WriteFd, "c", 1), 1); }
    // Blocks until a byte comes: 0, or the errno of the failed read.
    int WaitForByte() const
    {
        char byte;
        return read(ReadFd, &byte, 1) == 1 ? 0 : errno;
    }

    int ReadFd;
    int WriteFd;
};

TEST(ModemLineWatch, TellsOfEachChangeAndStopsAtOnceWhileBlocked)
{
    Pipe lines;
    std::atomic<int> changes{0};
    std::atomic<int> failures{0};
    {
        ModemLineWatch watch([&] { return lines.WaitForByte(); }, [&] { ++changes; }, [&](int) { ++failures; });
        for (int i = 1; i <= 3; ++i) {
            lines.Change();
            ASSERT_TRUE(WaitUntil([&] { return changes == i; }));
        }
    } // back in the blocking read: the destructor must end it
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(failures, 0) << "an interruption by Stop is no failure";
}

TEST(ModemLineWatch, InterruptionsAreWaitedThroughAndARefusalEndsTheWatchOnce)
{
    std::mutex mutex;
    std::deque<int> answers{EINTR, 0, EINTR, EINVAL};
    std::atomic<int> changes{0};
    std::atomic<int> failure{0};
    std::atomic<int> failures{0};
    ModemLineWatch watch(
        [&] {
            std::lock_guard lock(mutex);
            if (answers.empty()) {
                ADD_FAILURE() << "waited again after the refusal";
                return EBADF;
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        },
        [&] { ++changes; },
        [&](int Error) {
            failure = Error;
            ++failures;
        });
    ASSERT_TRUE(WaitUntil([&] { return failures > 0; }));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(failure, EINVAL);
    EXPECT_EQ(failures, 1);
}

} // namespace

#include "OutputQueue.h"

#include <poll.h>

namespace talker {

void OutputQueue::Add(std::string_view Text)
{
    // What the reader took goes once it is the larger part: each byte moves at most once.
    if (FSent > 0 && FSent >= WaitingBytes()) {
        FPending.erase(0, FSent);
        FSent = 0;
    }
    FPending += Text;
    WriteSome();
}

void OutputQueue::WriteSome()
{
    while (Waiting()) {
        const auto taken = FOut.Write(std::string_view(FPending).substr(FSent));
        if (!taken) {
            FPending.clear();   // closed, or its reader gone
            FSent = 0;
            return;
        }
        if (*taken == 0)
            return;
        FSent += *taken;
    }
    FPending.clear();
    FSent = 0;
}

void OutputQueue::Flush(std::chrono::milliseconds Patience)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + Patience;
    for (WriteSome(); Waiting(); WriteSome()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd out{Fd(), POLLOUT, 0};
        if (left <= 0 || poll(&out, 1, static_cast<int>(left)) == 0)
            break;
    }
    FPending.clear();
    FSent = 0;
}

} // namespace talker

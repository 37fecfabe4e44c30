#include "ShownOutput.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <poll.h>
#include <unistd.h>

namespace talker {

void ShownOutput::Add(std::string_view Text)
{
    FPending += Text;
    WriteSome();
}

void ShownOutput::WriteSome()
{
    while (!FPending.empty()) {
        // The descriptor may be blocking. Once poll says it takes bytes, a pipe takes
        // PIPE_BUF of them without waiting, and a file all of them.
        pollfd out{FFd, POLLOUT, 0};
        if (poll(&out, 1, 0) <= 0)
            return;
        const std::size_t size = std::min<std::size_t>(FPending.size(), PIPE_BUF);
        const ssize_t written = write(FFd, FPending.data(), size);
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            FPending.clear();   // closed, or its reader gone
            return;
        }
        FPending.erase(0, static_cast<std::size_t>(written));
    }
}

} // namespace talker

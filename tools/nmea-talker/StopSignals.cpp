#include "StopSignals.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <sys/signalfd.h>
#include <unistd.h>

namespace talker {

StopSignals::StopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // The kernel queues a blocked signal even when it is ignored, so an ignored
    // SIGHUP (nohup) would reach the descriptor: it is left out instead.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN)
        sigaddset(&stops, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &stops, nullptr) != 0) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "cannot block the stop signals");
    }
    // An ignored SIGINT or SIGTERM (inherited, as background jobs get them) would
    // never reach the descriptor. An ignored SIGHUP was meant (nohup) and stays so.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    FFd = signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);
    if (FFd < 0) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "cannot watch the stop signals");
    }
}

StopSignals::~StopSignals()
{
    close(FFd);
}

std::optional<int> StopSignals::Take()
{
    signalfd_siginfo info{};
    if (read(FFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        return static_cast<int>(info.ssi_signo);
    return std::nullopt;
}

StopRequested::StopRequested(int Signal)
    : std::runtime_error(std::string("stopped by SIG") + sigabbrev_np(Signal)), FSignal(Signal)
{
}

} // namespace talker

#include "ModemLineWatch.h"

#include <cerrno>
#include <chrono>
#include <csignal>

#include <pthread.h>
#include <sys/ioctl.h>

namespace serial {
namespace {

// The signal that interrupts a blocked wait. Its handler does nothing: the point is
// that the blocked call returns with EINTR (no SA_RESTART). A real-time signal, as
// no part of the program or of Qt uses those.
int InterruptSignal()
{
    static const int signal = [] {
        const int number = SIGRTMIN + 2;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
        return number;
    }();
    return signal;
}

// How long Stop waits for the thread to take a signal before it sends another: one
// sent just before the thread entered its wait is lost.
constexpr auto resendAfter = std::chrono::milliseconds(5);

} // namespace

ModemLineWatch::ModemLineWatch(Wait WaitForChange, std::function<void()> Changed, std::function<void(int)> Failed)
    : FWait(std::move(WaitForChange)), FChanged(std::move(Changed)), FFailed(std::move(Failed))
{
    InterruptSignal();
    FThread = std::thread([this] { Run(); });
}

ModemLineWatch::~ModemLineWatch()
{
    Stop();
}

int ModemLineWatch::WaitOnDevice(int Fd)
{
    return ioctl(Fd, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD) == 0 ? 0 : errno;
}

void ModemLineWatch::Run()
{
    pthread_setname_np(pthread_self(), "ModemLineWatch");
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, InterruptSignal());
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    for (;;) {
        {
            std::lock_guard lock(FMutex);
            if (FStopping)
                break;
        }
        const int error = FWait();
        if (error == EINTR)
            continue;
        if (error != 0) {
            FFailed(error);
            break;
        }
        FChanged();
    }
    std::lock_guard lock(FMutex);
    FEnded = true;
    FEndedSignal.notify_all();
}

void ModemLineWatch::Stop()
{
    std::unique_lock lock(FMutex);
    FStopping = true;
    while (!FEnded) {
        pthread_kill(FThread.native_handle(), InterruptSignal());
        FEndedSignal.wait_for(lock, resendAfter);
    }
    lock.unlock();
    FThread.join();
}

} // namespace serial

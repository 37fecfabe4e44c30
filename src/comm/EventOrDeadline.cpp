#include "EventOrDeadline.h"

#include <ctime>

#include <sys/epoll.h>
#include <sys/timerfd.h>

EventOrDeadline::EventOrDeadline(const TVaEvent& Event)
    : FTimer(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)), FReady(epoll_create1(EPOLL_CLOEXEC))
{
    // An epoll set is itself readable while one of its members is: the event (readable
    // while set) and the timer (readable once expired).
    for (const int member : {Event.Handle(), FTimer.Get()}) {
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = member;
        if (member < 0 || !FReady || epoll_ctl(FReady.Get(), EPOLL_CTL_ADD, member, &interest) != 0) {
            FReady = serial::OwnedFd();
            return;
        }
    }
}

bool EventOrDeadline::SetDeadline(std::chrono::steady_clock::time_point Deadline)
{
    // The steady clock is CLOCK_MONOTONIC; a zero time would disarm the timer.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(Deadline.time_since_epoch()).count();
    itimerspec when{};
    when.it_value.tv_sec = static_cast<std::time_t>(since / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(since % 1000000000);
    if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec <= 0)
        when.it_value.tv_nsec = 1;
    // Setting the time also clears an expiry not yet read.
    return FReady && timerfd_settime(FTimer.Get(), TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

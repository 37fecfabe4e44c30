#pragma once

#include "VaObjects.h"
#include "platform/serial/OwnedFd.h"

#include <chrono>

// One descriptor that is readable while an event is set or once a deadline has
// passed: a wait that only a descriptor can end (a device's event wait) ends on
// either.
class EventOrDeadline {
public:
    explicit EventOrDeadline(const TVaEvent& Event);

    // -1 when the system had no descriptors to spare.
    int Handle() const noexcept { return FReady.Get(); }
    // Readable from Deadline on, until the next deadline is set; false when the
    // system refused the timer.
    bool SetDeadline(std::chrono::steady_clock::time_point Deadline);

private:
    serial::OwnedFd FTimer;
    serial::OwnedFd FReady;
};

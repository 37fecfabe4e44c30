#pragma once

#include "platform/core/Object.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>

#include <poll.h>

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

enum TVaEventWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// Owner of one kernel handle: here a Linux file descriptor, -1 when creation failed.
class TVaHandleObject : public TObject {
public:
    ~TVaHandleObject() override;

    int Handle() const noexcept { return FHandle; }
    int Error() const noexcept { return FError; }

protected:
    TVaHandleObject() = default;

    int FHandle = -1;
    int FError = 0;
};

// An event object backed by an eventfd: readable exactly while the event is set, so
// a poll over several events (and a device) waits for whichever comes first.
class TVaEvent : public TVaHandleObject {
public:
    // EventAttributes and Name have no meaning on Linux (events are private to the
    // process) and are ignored. An auto-reset event is reset by the wait it ends.
    TVaEvent(const void* EventAttributes, bool ManualReset, bool InitialState, const std::string& Name);

    TVaEventWaitResult WaitFor(std::uint32_t Timeout);
    void SetEvent();
    void ResetEvent();

    // For waits over several objects: consumes the signal of an auto-reset event that
    // such a wait found set. Returns false when another waiter took it first.
    bool Acquire();
    bool ManualReset() const noexcept { return FManualReset; }

private:
    bool FManualReset;
    bool FSignaled = false;
    // Makes Set/Reset atomic with the descriptor and orders the memory of the setter
    // before the waiter that sees the event set.
    std::mutex FMutex;
};

// The manual-reset, initially clear event that every part of the engine uses.
class TVaWaitEvent : public TVaEvent {
public:
    TVaWaitEvent() : TVaEvent(nullptr, true, false, std::string()) {}
};

// Waits until any of Events is set, or Fd (when not -1) is ready for FdEvents (poll
// events) or reports an error or hang-up. Returns the position of the first set
// event in Events, Events' size when only Fd is ready, -1 on time-out, -2 on failure
// (LastError set).
int WaitForAny(std::initializer_list<TVaEvent*> Events, std::uint32_t Timeout, int Fd = -1, short FdEvents = POLLIN);

// The poll call and the clock a wait is made of: the system's, or a test's fake one
// that lets weeks pass at once.
struct PollClock {
    std::function<int(pollfd* Fds, nfds_t Count, int TimeoutMs)> Poll;
    std::function<std::chrono::steady_clock::time_point()> Now;
};

// WaitForAny on the given poll and clock.
int WaitForAny(std::initializer_list<TVaEvent*> Events, std::uint32_t Timeout, int Fd, short FdEvents,
               const PollClock& System);

// A recursive lock: the thread that holds it may enter again and leaves as often.
class TVaCriticalSection : public TObject {
public:
    void Acquire() { FSection.lock(); }
    void Release() { FSection.unlock(); }
    void Enter() { Acquire(); }
    void Leave() { Release(); }

    // For std::lock_guard and friends.
    void lock() { Acquire(); }
    void unlock() { Release(); }

private:
    std::recursive_mutex FSection;
};

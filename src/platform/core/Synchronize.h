#pragma once

#include <functional>

// The main thread's queue of work handed over by other threads (TThread::Synchronize).
// A GUI wakes its main thread through the wake hook and runs CheckSynchronize there;
// without a GUI (engine tests) the main thread pumps the queue itself.
namespace platform {

// Makes the calling thread the main thread. The thread that starts the program is
// the main thread until this is called.
void SetMainThread() noexcept;
bool IsMainThread() noexcept;

// Called (on the handing-over thread) whenever work is queued for the main thread.
void SetWakeMainThread(std::function<void()> Wake);

// Runs everything queued for the main thread, waiting up to TimeoutMs for work to
// arrive when none is queued. Returns whether any work ran. Main thread only.
bool CheckSynchronize(int TimeoutMs = 0);

// Runs Work on the main thread and waits for it; an exception it raises is raised
// again in the caller. On the main thread Work runs at once.
void RunOnMainThread(std::function<void()> Work);

// Main thread only: runs queued work until Done() is true. Done is checked whenever
// work has run and whenever WakeWaiters() is called.
void PumpUntil(const std::function<bool()>& Done);

// Wakes a main thread waiting in PumpUntil so that it checks its condition again.
void WakeWaiters();

} // namespace platform

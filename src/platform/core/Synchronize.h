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

// Called (on the handing-over thread) whenever work is queued for the main thread,
// and when work RunAside runs has finished.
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

// Runs Work, which may take long (a network connection), so that the main thread
// stays alive: called there, Work runs on a thread of its own while the main thread
// waits as the main-thread wait says (a GUI keeps painting), or serves the queue of
// handed-over work when none is set. Elsewhere Work runs on the calling thread. An
// exception Work raises is raised again in the caller.
void RunAside(const std::function<void()>& Work);

// How the main thread waits in RunAside: until Done() holds, which is looked at
// again whenever work is handed to the main thread (the wake hook is called then).
// Empty: it serves the queue (PumpUntil).
void SetMainThreadWait(std::function<void(const std::function<bool()>& Done)> Wait);

} // namespace platform

#pragma once

#include "Object.h"

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A thread object: created suspended, started with Resume, asked to stop with
// Terminate, joined with WaitFor. Execute runs on the new thread; an exception that
// leaves it is kept as FatalException. A started thread must have ended (WaitFor)
// before the derived object is destroyed: C++ takes the derived Execute away before
// this destructor could wait for it.
class TThread : public TObject {
public:
    TThread();
    ~TThread() override;

    void Resume();
    void Start() { Resume(); }
    void Terminate() noexcept { FTerminated.store(true); }
    // Waits until Execute has returned; any number of threads may wait at once. On
    // the main thread the work other threads hand to it keeps running meanwhile, so
    // a thread blocked in Synchronize can end.
    void WaitFor();

    bool Terminated() const noexcept { return FTerminated.load(); }
    bool Finished() const noexcept { return FFinished.load(); }
    bool Suspended() const noexcept { return !FStarted; }

    TThreadPriority Priority() const noexcept { return FPriority.load(); }
    // Linux threads take it as a nice value; lowering the nice value below 0 needs
    // privileges, and without them the priority stays what the system allows.
    void SetPriority(TThreadPriority Value);

    std::exception_ptr FatalException() const;

    // Runs Method on the main thread while this thread waits; an exception Method
    // raises comes back here.
    void Synchronize(const std::function<void()>& Method);

    // The thread's name as tools like top and gdb show it (at most 15 characters).
    void SetThreadName(std::string Name) { FName = std::move(Name); }

protected:
    virtual void Execute() = 0;

private:
    void Run();
    void ApplyPriority() noexcept;

    std::thread FThread;
    // Held while FThread is joined; the main thread takes it only once the thread
    // has finished, so it never waits here while work is handed to it.
    std::mutex FJoinMutex;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<TThreadPriority> FPriority{tpNormal};
    std::atomic<int> FThreadTid{0};
    std::atomic<std::thread::id> FThreadId{};
    bool FStarted = false;
    std::string FName;
    mutable std::mutex FMutex;
    std::exception_ptr FFatalException;
};

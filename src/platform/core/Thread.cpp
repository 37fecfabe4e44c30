/*
 * Runs a TThread's Execute on a std::thread. Resume starts Run, which records the thread's ids,
 * names it, applies its priority, keeps any exception Execute throws and finally marks it
 * finished. On the main thread, WaitFor serves handed-over work until then and only joins
 * afterwards, so a Synchronize from the thread can complete; FJoinMutex lets one waiter or the
 * destructor join.
 */
#include "Thread.h"

#include "Exceptions.h"
#include "Synchronize.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int NiceValue(TThreadPriority Priority)
{
    // Indexed by TThreadPriority ordinal: tpIdle gives 19, tpNormal 0, tpTimeCritical -20.
    static constexpr int nice[] = {19, 10, 5, 0, -5, -10, -20};
    return nice[Priority];
}

} // namespace

TThread::TThread() = default;

TThread::~TThread()
{
    // Only a thread already past Execute can be joined safely here.
    std::lock_guard lock(FJoinMutex);
    if (FThread.joinable()) {
        Terminate();
        FThread.join();
    }
}

void TThread::Resume()
{
    if (FStarted)
        return;
    FStarted = true;
    FThread = std::thread([this] { Run(); });
}

void TThread::Run()
{
    FThreadId.store(std::this_thread::get_id());
    // setpriority with PRIO_PROCESS and a thread id acts on that one Linux thread.
    FThreadTid.store(static_cast<int>(gettid()));
    if (!FName.empty())
        pthread_setname_np(pthread_self(), FName.substr(0, 15).c_str());
    ApplyPriority();
    try {
        Execute();
    } catch (...) {
        std::lock_guard lock(FMutex);
        FFatalException = std::current_exception();
    }
    // Set before WakeWaiters, so a main thread woken in PumpUntil finds its condition true.
    FFinished.store(true);
    platform::WakeWaiters();
}

void TThread::WaitFor()
{
    if (!FStarted)
        return;
    // Joining its own thread would never return.
    if (FThreadId.load() == std::this_thread::get_id())
        throw EThread("Cannot call WaitFor on own thread");
    if (platform::IsMainThread())
        platform::PumpUntil([this] { return FFinished.load(); });
    // A thread can be joined once: the first waiter joins, the others queue here
    // until it has, and find nothing left to join.
    std::lock_guard lock(FJoinMutex);
    if (FThread.joinable())
        FThread.join();
}

void TThread::SetPriority(TThreadPriority Value)
{
    FPriority.store(Value);
    // Before Run has stored the thread id only the value is kept; Run applies it then.
    if (FThreadTid.load() != 0)
        ApplyPriority();
}

void TThread::ApplyPriority() noexcept
{
    const int tid = FThreadTid.load();
    if (tid != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceValue(FPriority.load()));
}

std::exception_ptr TThread::FatalException() const
{
    std::lock_guard lock(FMutex);
    return FFatalException;
}

void TThread::Synchronize(const std::function<void()>& Method)
{
    platform::RunOnMainThread(Method);
}

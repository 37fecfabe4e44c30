#include "Synchronize.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace {

struct Request {
    std::function<void()> Work;
    std::exception_ptr Error;
    bool Done = false;
};

// The one queue of the process: the main thread is one, so is its queue.
struct SyncQueue {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<std::shared_ptr<Request>> Pending;
    std::function<void()> Wake;
    std::thread::id MainThread = std::this_thread::get_id();
};

SyncQueue& Queue()
{
    static SyncQueue queue;
    return queue;
}

// Makes sure the queue exists before any thread can reach it.
[[maybe_unused]] const bool queueCreated = (Queue(), true);

void RunAll(std::deque<std::shared_ptr<Request>>& Work)
{
    auto& q = Queue();
    const bool ranAny = !Work.empty();
    for (auto& request : Work) {
        try {
            request->Work();
        } catch (...) {
            request->Error = std::current_exception();
        }
        // Let go before telling the waiter: it then owns the request, and its error,
        // alone, so nothing of them is released on this thread afterwards.
        Request* done = request.get();
        request.reset();
        std::lock_guard lock(q.Mutex);
        done->Done = true;
    }
    Work.clear();
    if (ranAny)
        q.Changed.notify_all();
}

} // namespace

void SetMainThread() noexcept
{
    auto& q = Queue();
    std::lock_guard lock(q.Mutex);
    q.MainThread = std::this_thread::get_id();
}

bool IsMainThread() noexcept
{
    auto& q = Queue();
    std::lock_guard lock(q.Mutex);
    return q.MainThread == std::this_thread::get_id();
}

void SetWakeMainThread(std::function<void()> Wake)
{
    auto& q = Queue();
    std::lock_guard lock(q.Mutex);
    q.Wake = std::move(Wake);
}

bool CheckSynchronize(int TimeoutMs)
{
    auto& q = Queue();
    std::deque<std::shared_ptr<Request>> work;
    {
        std::unique_lock lock(q.Mutex);
        if (q.Pending.empty() && TimeoutMs > 0)
            q.Changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return !q.Pending.empty(); });
        work.swap(q.Pending);
    }
    const bool ranAny = !work.empty();
    RunAll(work);
    return ranAny;
}

void RunOnMainThread(std::function<void()> Work)
{
    if (IsMainThread()) {
        Work();
        return;
    }
    auto& q = Queue();
    auto request = std::make_shared<Request>();
    request->Work = std::move(Work);
    std::function<void()> wake;
    {
        std::lock_guard lock(q.Mutex);
        q.Pending.push_back(request);
        wake = q.Wake;
    }
    q.Changed.notify_all();
    if (wake)
        wake();
    {
        std::unique_lock lock(q.Mutex);
        q.Changed.wait(lock, [&] { return request->Done; });
    }
    if (request->Error)
        std::rethrow_exception(request->Error);
}

void PumpUntil(const std::function<bool()>& Done)
{
    auto& q = Queue();
    for (;;) {
        std::deque<std::shared_ptr<Request>> work;
        {
            std::unique_lock lock(q.Mutex);
            q.Changed.wait(lock, [&] { return !q.Pending.empty() || Done(); });
            if (q.Pending.empty())
                return;
            work.swap(q.Pending);
        }
        RunAll(work);
    }
}

void WakeWaiters()
{
    auto& q = Queue();
    { std::lock_guard lock(q.Mutex); }
    q.Changed.notify_all();
}

} // namespace platform

#include "Synchronize.h"

#include <atomic>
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
    std::function<void(const std::function<bool()>&)> Wait;
    std::thread::id MainThread = std::this_thread::get_id();
};

SyncQueue& Queue()
{
    static SyncQueue queue;
    return queue;
}

// Makes sure the queue exists before any thread can reach it.
[[maybe_unused]] const bool queueCreated = (Queue(), true);

// Takes the oldest request off the queue, or none. Work is taken one request at a
// time, so that work which itself waits on the main thread (WaitFor) can run the
// requests queued behind it.
std::shared_ptr<Request> TakeNext(SyncQueue& q)
{
    std::lock_guard lock(q.Mutex);
    if (q.Pending.empty())
        return nullptr;
    auto request = std::move(q.Pending.front());
    q.Pending.pop_front();
    return request;
}

// Runs one request and wakes its waiter at once: a later request may wait for the
// thread this one belongs to.
void Run(std::shared_ptr<Request> request)
{
    auto& q = Queue();
    try {
        request->Work();
    } catch (...) {
        request->Error = std::current_exception();
    }
    // Let go before telling the waiter: it then owns the request, and its error,
    // alone, so nothing of them is released on this thread afterwards.
    Request* done = request.get();
    request.reset();
    {
        std::lock_guard lock(q.Mutex);
        done->Done = true;
    }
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
    std::size_t queued;
    {
        std::unique_lock lock(q.Mutex);
        if (q.Pending.empty() && TimeoutMs > 0)
            q.Changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return !q.Pending.empty(); });
        queued = q.Pending.size();
    }
    // Only what was queued on entry: work queued meanwhile waits for the next call,
    // so a busy producer cannot keep the caller here.
    bool ranAny = false;
    for (; queued > 0; --queued) {
        auto request = TakeNext(q);
        if (!request)
            break;
        Run(std::move(request));
        ranAny = true;
    }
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
        std::shared_ptr<Request> request;
        {
            std::unique_lock lock(q.Mutex);
            q.Changed.wait(lock, [&] { return !q.Pending.empty() || Done(); });
            if (q.Pending.empty())
                return;
            request = std::move(q.Pending.front());
            q.Pending.pop_front();
        }
        Run(std::move(request));
    }
}

void WakeWaiters()
{
    auto& q = Queue();
    { std::lock_guard lock(q.Mutex); }
    q.Changed.notify_all();
}

void SetMainThreadWait(std::function<void(const std::function<bool()>& Done)> Wait)
{
    auto& q = Queue();
    std::lock_guard lock(q.Mutex);
    q.Wait = std::move(Wait);
}

void RunAside(const std::function<void()>& Work)
{
    if (!IsMainThread()) {
        Work();
        return;
    }
    auto& q = Queue();
    std::function<void(const std::function<bool()>&)> wait;
    {
        std::lock_guard lock(q.Mutex);
        wait = q.Wait;
    }
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            Work();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        // Both ways the main thread may wait: in PumpUntil, and in the wait hook,
        // which the wake hook reaches as it does for work handed over.
        WakeWaiters();
        std::function<void()> wake;
        {
            std::lock_guard lock(q.Mutex);
            wake = q.Wake;
        }
        if (wake)
            wake();
    });
    const auto finished = [&] { return done.load(); };
    if (wait)
        wait(finished);
    else
        PumpUntil(finished);
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace platform

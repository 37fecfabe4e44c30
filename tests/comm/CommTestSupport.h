#pragma once

#include "comm/VaComm.h"
#include "comm/VaCommThreads.h"
#include "platform/serial/SimulatedDevice.h"

#include <memory>
#include <string>

namespace testing_support {

// A port that opens a simulated device instead of a real one, and can tell which
// threads it runs.
class SimulatedComm : public TVaComm {
public:
    explicit SimulatedComm(std::shared_ptr<serial::SimulatedPort> Port, TComponent* AOwner = nullptr)
        : TVaComm(AOwner), FPort(std::move(Port))
    {
    }
    // Closes while the whole object still stands: the port's threads call it.
    ~SimulatedComm() override
    {
        Destroying();
        Close();
    }

    bool HasEventThread() const { return EventThread() != nullptr; }
    bool HasWriteThread() const { return WriteThread() != nullptr; }

protected:
    void CreateHandle() override
    {
        FHandle = FPort->Open();
        if (!FHandle)
            RaiseCommError("Can't open specified device " + FPort->Path() + " (Error %d, %s)");
    }

private:
    std::shared_ptr<serial::SimulatedPort> FPort;
};

// The message of the engine error that Act raises; empty when it raises none.
template <typename Action>
std::string CommErrorOf(Action Act)
{
    try {
        Act();
    } catch (const EVaCommError& e) {
        return e.Message();
    }
    return {};
}

} // namespace testing_support

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Writes down what happens, in order, for a test to compare; any thread may add.
class EventLog {
public:
    void Add(std::string Entry)
    {
        std::lock_guard lock(FMutex);
        FEntries.push_back(std::move(Entry));
    }
    std::vector<std::string> Entries() const
    {
        std::lock_guard lock(FMutex);
        return FEntries;
    }
    std::size_t Size() const { return Entries().size(); }
    bool Has(const std::string& Entry) const
    {
        const auto entries = Entries();
        return std::find(entries.begin(), entries.end(), Entry) != entries.end();
    }

private:
    mutable std::mutex FMutex;
    std::vector<std::string> FEntries;
};

// A port client that keeps what reaches it; safe to read while a port thread
// delivers.
class RecordingClient : public IVaCommUser {
public:
    RecordingClient() : Link(this) {}

    void HandleEvents(int EventMask) override
    {
        {
            std::lock_guard lock(FMutex);
            FEvents.push_back(EventMask);
        }
        // Outside the lock: with the port's threads on their own, the other thread
        // may deliver to this client while a hook runs.
        if (OnEvents)
            OnEvents(EventMask);
    }

    void HandleData(PVaData Data, int Count) override
    {
        {
            std::lock_guard lock(FMutex);
            FData.append(Data, static_cast<std::size_t>(Count));
            FBlocks.push_back(Count);
        }
        if (OnData)
            OnData(Data, Count);
    }

    std::string Data() const
    {
        std::lock_guard lock(FMutex);
        return FData;
    }
    std::size_t Size() const
    {
        std::lock_guard lock(FMutex);
        return FData.size();
    }
    std::vector<int> Blocks() const
    {
        std::lock_guard lock(FMutex);
        return FBlocks;
    }
    std::vector<int> Events() const
    {
        std::lock_guard lock(FMutex);
        return FEvents;
    }

    std::function<void(int)> OnEvents;
    std::function<void(PVaData, int)> OnData;
    TVaDispatcher Link;

private:
    mutable std::mutex FMutex;
    std::string FData;
    std::vector<int> FBlocks;
    std::vector<int> FEvents;
};

// For a test whose fault is a dead-lock: unless it has been destroyed within Limit,
// it names what hung and aborts the test process, so that the test fails instead of
// keeping the run waiting.
class HangWatchdog {
public:
    explicit HangWatchdog(std::string What, std::chrono::seconds Limit = std::chrono::seconds(60))
        : FThread([this, What = std::move(What), Limit] {
              std::unique_lock lock(FMutex);
              if (FChanged.wait_for(lock, Limit, [this] { return FDone; }))
                  return;
              std::fprintf(stderr, "Hung for %lld s: %s\n", static_cast<long long>(Limit.count()), What.c_str());
              std::abort();
          })
    {
    }
    ~HangWatchdog()
    {
        {
            std::lock_guard lock(FMutex);
            FDone = true;
        }
        FChanged.notify_all();
        FThread.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FDone = false;
    std::thread FThread;
};

} // namespace testing_support

#pragma once

#include "EventOrDeadline.h"
#include "VaCommBuffer.h"
#include "VaObjects.h"
#include "VaUtils.h"
#include "platform/serial/SerialDevice.h"
#include "platform/core/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

class TVaCustomComm;

// Runs the handling a port thread hands over where the port's handlers run (on the
// main thread with Sync, else on the thread itself) and knows, meanwhile, on which
// thread it runs: there Close would wait for the thread that waits for the handling.
class TVaHandOver {
public:
    void Run(TThread& Thread, bool Sync, const std::function<void()>& Handling);
    bool RunningOnCallingThread() const noexcept { return FRunner.load() == std::this_thread::get_id(); }

private:
    std::atomic<std::thread::id> FRunner{};
};

// Waits for the port's device events and hands each to the port's handling, on the
// main thread when Sync is set.
class TVaCommEventThread : public TThread {
public:
    explicit TVaCommEventThread(TVaCustomComm* AOwner);

    bool Sync() const noexcept { return FSync; }
    void SetSync(bool Value) noexcept { FSync = Value; }

    // Asks the thread to stop and ends a wait in progress.
    void Shutdown();
    // Whether the calling thread runs handling this thread waits for.
    bool HandlingOnCallingThread() const noexcept { return FHandOver.RunningOnCallingThread(); }

protected:
    void Execute() override;

private:
    // Hands one event mask to the port: display, received data, then the events.
    void ProcessEvent();
    // Holds received data back until the port's gathering interval has passed since
    // the last hand-over, adding what the device reports meanwhile to FEvtMask.
    void GatherReceived(serial::Device& Device);
    // While a slow stream goes on, sleeps until its next hand-over is due before the
    // device is waited for, so that a stream wakes the thread once an interval.
    void GatherAhead(serial::Device& Device);
    // When the next hand-over is due, by the port's interval as it is now.
    std::chrono::steady_clock::time_point HandOverDue() const;
    // Waits for the device until the hand-over is due, or until its input queue is
    // full, another event than received data comes or the device hangs up.
    void WatchUntilDue(serial::Device& Device);
    // Sleeps until the hand-over is due without a wake per arrival, looking at the
    // device now and then; ends early as WatchUntilDue does.
    void SleepUntilDue(serial::Device& Device);
    // Tells the port that its device has gone, where its handlers run.
    void NotifyDeviceGone();

    std::uint32_t FEvtMask = 0;
    TVaHandOver FHandOver;
    TVaWaitEvent FEvent;
    // Ends a gathering wait at its deadline, or at once when FEvent is set.
    EventOrDeadline FGatherEnd{FEvent};
    // When received data were last handed over, while the port gathers.
    std::chrono::steady_clock::time_point FLastHandOver = std::chrono::steady_clock::time_point::min();
    TVaCustomComm* FOwner;
    bool FSync = true;
    // A gathered block goes early at this size: a full input queue, or a whole block.
    std::uint32_t FGatherLimit;
    // Whether the last interval brought so much that the next watches every arrival.
    bool FBrisk = false;
    // Whether received data came within an interval after the last hand-over.
    bool FStreaming = false;
};

// Polls a port's input queue until a byte waits or the caller gives up (WaitChar).
class TWaitThread : public TThread {
public:
    explicit TWaitThread(TVaCustomComm* AComm) : FComm(AComm) { SetThreadName("VaCommWaitChar"); }

    TVaCustomComm* Comm() const noexcept { return FComm; }
    bool Done() const noexcept { return FDone; }
    void SetDone(bool Value) noexcept { FDone = Value; }
    // Set when Execute ends, so that the caller can wait for it with a time-out.
    TVaWaitEvent& FinishedEvent() noexcept { return FFinished; }
    // Whether a byte was waiting when it ended (not when stopped or the device failed).
    bool Arrived() const noexcept { return FArrived; }

protected:
    void Execute() override;

private:
    TVaCustomComm* FComm;
    std::atomic<bool> FDone{false};
    std::atomic<bool> FArrived{false};
    TVaWaitEvent FFinished;
};

// Writes the port's output queue to the device and reports an emptied queue
// (EV_TXEMPTY) or a failed write (EV_ERR) to the port's event handling.
class TVaCommWriteThread : public TThread {
public:
    explicit TVaCommWriteThread(TVaCustomComm* AOwner);

    bool Sync() const noexcept { return FSync; }
    void SetSync(bool Value) noexcept { FSync = Value; }
    TVaCommBuffer& Buffer() noexcept { return FBuffer; }

    // Appends Count bytes, waiting up to the port's WriteTimeout for room; false
    // when they did not fit in time (and nothing of them was queued).
    bool WriteData(const void* Buf, int Count);
    // Empties the queue once the thread has acknowledged the purge (2 s at most).
    void PurgeWrite();
    void Shutdown();
    // Whether the calling thread runs a notice this thread waits for.
    bool HandlingOnCallingThread() const noexcept { return FHandOver.RunningOnCallingThread(); }

protected:
    void Execute() override;

private:
    // One write of the whole queue, as far as the device takes it.
    void WritePass(serial::Device& Device);
    void AcknowledgePurge();
    // Waits for the device to take bytes again, serving close and purge requests.
    void WaitWritable(serial::Device& Device);
    // After a failed write: waits before the next try, serving close and purge.
    void PauseAfterFailure();
    // Waits for Event; on the main thread it runs the work handed to it meanwhile.
    bool WaitServingMainThread(TVaWaitEvent& Event, std::uint32_t Timeout);
    void NotifyTxEmpty();
    void NotifyError();
    void Notify(int EventMask);
    // Runs Notice where the port's handlers run; the thread writes nothing meanwhile.
    void HandOver(const std::function<void()>& Notice);
    // After another failed try: tells the port its device has gone once the run of
    // failures has lasted long enough.
    void CheckFailingRun();

    TVaHandOver FHandOver;
    TVaWaitEvent FWriteEvent;
    TVaWaitEvent FCloseEvent;
    TVaWaitEvent FFlushEvent;
    TVaWaitEvent FFlushDoneEvent;
    // Set whenever the queue gets room, for writers waiting for it.
    TVaWaitEvent FRoomEvent;
    TVaCustomComm* FOwner;
    TVaCommBuffer FBuffer;
    const int FCapacity;
    bool FSync = true;
    // A run of failed writes is reported once, at its start; the run ends when a
    // write delivers bytes.
    bool FFailing = false;
    // Of the run: when it began, how often queued bytes failed since, and whether the
    // port has been told that its device has gone.
    TVaTimeout FFailingRun;
    int FFailedTries = 0;
    bool FGoneNoticed = false;
    // Set while a notice is handed over; the thread writes nothing meanwhile.
    std::atomic<bool> FNotifying{false};
};

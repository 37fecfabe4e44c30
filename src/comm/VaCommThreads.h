#pragma once

#include "VaObjects.h"
#include "platform/core/Thread.h"

#include <atomic>
#include <cstdint>

class TVaCustomComm;

// Waits for the port's device events and hands each to the port's handling, on the
// main thread when Sync is set.
class TVaCommEventThread : public TThread {
public:
    explicit TVaCommEventThread(TVaCustomComm* AOwner);

    bool Sync() const noexcept { return FSync; }
    void SetSync(bool Value) noexcept { FSync = Value; }

    // Asks the thread to stop and ends a wait in progress.
    void Shutdown();

protected:
    void Execute() override;

private:
    // Hands one event mask to the port: display, received data, then the events.
    void ProcessEvent();

    std::uint32_t FEvtMask = 0;
    TVaWaitEvent FEvent;
    TVaCustomComm* FOwner;
    bool FSync = true;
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

protected:
    void Execute() override;

private:
    TVaCustomComm* FComm;
    std::atomic<bool> FDone{false};
    TVaWaitEvent FFinished;
};

// Writes the port's output queue to the device.
class TVaCommWriteThread : public TThread {
public:
    explicit TVaCommWriteThread(TVaCustomComm* AOwner);

    bool Sync() const noexcept { return FSync; }
    void SetSync(bool Value) noexcept { FSync = Value; }

    void Shutdown();

protected:
    void Execute() override;

private:
    TVaWaitEvent FCloseEvent;
    TVaCustomComm* FOwner;
    bool FSync = true;
};

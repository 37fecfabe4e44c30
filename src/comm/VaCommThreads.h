#pragma once

#include "VaObjects.h"
#include "platform/core/Thread.h"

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
    std::uint32_t FEvtMask = 0;
    TVaWaitEvent FEvent;
    TVaCustomComm* FOwner;
    bool FSync = true;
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

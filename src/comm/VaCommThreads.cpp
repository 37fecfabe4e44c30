#include "VaCommThreads.h"

#include "VaComm.h"
#include "VaUtils.h"
#include "platform/core/ExceptionHandler.h"
#include "platform/core/Synchronize.h"
#include "platform/core/SystemError.h"
#include "platform/serial/SerialConstants.h"

#include <algorithm>
#include <cerrno>
#include <thread>

void TVaHandOver::Run(TThread& Thread, bool Sync, const std::function<void()>& Handling)
{
    const auto noted = [this, &Handling] {
        FRunner = std::this_thread::get_id();
        struct HandlingEnd {
            std::atomic<std::thread::id>& Runner;
            ~HandlingEnd() { Runner = std::thread::id(); }
        } end{FRunner};
        Handling();
    };
    if (Sync)
        Thread.Synchronize(noted);
    else
        noted();
}

TVaCommEventThread::TVaCommEventThread(TVaCustomComm* AOwner)
    : FOwner(AOwner), FGatherLimit(std::min<std::uint32_t>(AOwner->Buffers()->ReadSize(), VaDataSize))
{
    SetThreadName("VaCommEvent");
}

void TVaCommEventThread::Shutdown()
{
    Terminate();
    FEvent.SetEvent();
}

void TVaCommEventThread::Execute()
{
    serial::Device* device = FOwner->FHandle.get();
    while (!Terminated()) {
        FEvtMask = 0;
        GatherAhead(*device);
        std::uint32_t mask = 0;
        // The wait also ends when Shutdown sets FEvent, with no events. A device that
        // can report nothing more (it hung up) leaves the thread waiting for FEvent
        // alone until the port closes.
        if (FEvtMask == 0 && !device->WaitEvent(mask, FEvent.Handle())) {
            // EIO: it hung up; any other failure of the wait is no news of the device.
            if (GetLastError() == EIO)
                NotifyDeviceGone();
            FEvent.WaitFor(INFINITE);
            continue;
        }
        FEvtMask |= mask;
        if (FEvtMask & EV_RXCHAR)
            GatherReceived(*device);
        if (Terminated() || FEvtMask == 0)
            continue;
        FHandOver.Run(*this, FSync, [this] { ProcessEvent(); });
    }
}

void TVaCommEventThread::ProcessEvent()
{
    try {
        FOwner->DoUpdateDisplay();
        if (FEvtMask & EV_RXCHAR) {
            FOwner->DoRxChar();
            FOwner->DisplayEvents(EV_RXCHAR);
            FEvtMask &= ~EV_RXCHAR;
        }
        if (FEvtMask != 0)
            FOwner->DoEvents(static_cast<int>(FEvtMask));
    } catch (...) {
        platform::HandleException(this);
    }
}

void TVaCommEventThread::NotifyDeviceGone()
{
    try {
        FHandOver.Run(*this, FSync, [this] { FOwner->DoDeviceGone(); });
    } catch (...) {
        platform::HandleException(this);
    }
}

namespace {

// How often WaitChar looks at the input queue.
constexpr std::uint32_t waitCharPollMs = 1;

} // namespace

void TWaitThread::Execute()
{
    // Looks every millisecond: a byte is seen at once, and a wait without limit
    // costs no CPU.
    try {
        while (!FDone) {
            if (FComm->ReadBufUsed() > 0) {
                FArrived = true;
                break;
            }
            FFinished.WaitFor(waitCharPollMs);
        }
    } catch (...) {
        // The device failed (it went away): no byte will come.
    }
    FFinished.SetEvent();
}

namespace {

// How long the write thread waits before it tries a failed write again: a device
// that fails for good (an unplugged adapter) must not keep a core busy.
constexpr std::uint32_t retryPauseMs = 250;
// How long a purge waits for the thread's acknowledgement.
constexpr std::uint32_t purgeAckMs = 2000;
// How often a wait on the main thread looks at the main thread's queue.
constexpr std::uint32_t roomPollMs = 10;
// Queued bytes that fail to go out this long, and this often, mean the device has
// gone: a passing failure recovers sooner.
constexpr std::uint32_t goneAfterFailingMs = 2000;
constexpr int goneAfterFailedTries = 4;

} // namespace

TVaCommWriteThread::TVaCommWriteThread(TVaCustomComm* AOwner)
    : FOwner(AOwner), FBuffer(static_cast<int>(AOwner->Buffers()->WriteSize())),
      FCapacity(static_cast<int>(AOwner->Buffers()->WriteSize()))
{
    SetThreadName("VaCommWrite");
}

void TVaCommWriteThread::Shutdown()
{
    FCloseEvent.SetEvent();
}

void TVaCommWriteThread::Execute()
{
    serial::Device& device = *FOwner->FHandle;
    while (!Terminated()) {
        // Close before purge before writing.
        switch (WaitForAny({&FCloseEvent, &FFlushEvent, &FWriteEvent}, INFINITE)) {
        case 0: Terminate(); break;
        case 1: AcknowledgePurge(); break;
        case 2: WritePass(device); break;
        default: break;
        }
    }
}

void TVaCommWriteThread::WritePass(serial::Device& Device)
{
    bool ok;
    bool emptied = false;
    std::uint32_t written = 0;
    int size;
    {
        // The write does not wait, so it runs under the lock: no purge or append can
        // come between taking the queue, writing it and removing what was written.
        std::lock_guard lock(FOwner->FWriteSection);
        size = FBuffer.Size();
        ok = Device.Write(FBuffer.DataPtr(), static_cast<std::uint32_t>(size), written);
        // Bytes a device dropped for want of a destination were never sent.
        if (ok)
            FOwner->FBytesSent.fetch_add(written, std::memory_order_relaxed);
        // Also after a failure: what the device wrote or dropped is not written again.
        if (written > 0 || (ok && size == 0)) {
            FBuffer.Remove(static_cast<int>(written));
            emptied = FBuffer.Size() == 0;
            if (emptied)
                FWriteEvent.ResetEvent();
            FRoomEvent.SetEvent();
        }
    }
    if (!ok) {
        if (!FFailing) {
            FFailing = true;
            BeginTimeout(FFailingRun, goneAfterFailingMs);
            FFailedTries = 0;
            NotifyError();
        }
        // Only bytes still queued are tried again; a write with nothing left waits for
        // the next bytes, which then fail or go at once. Bytes dropped for want of a
        // receiver (UDP before anyone has sent) are no sign of a device gone.
        if (!emptied) {
            CheckFailingRun();
            PauseAfterFailure();
        }
        return;
    }
    // The run of failures ends when bytes go out again.
    if (written > 0)
        FFailing = false;
    if (emptied)
        NotifyTxEmpty();
    else if (written == 0 && size > 0)
        WaitWritable(Device);
}

void TVaCommWriteThread::CheckFailingRun()
{
    ++FFailedTries;
    if (FGoneNoticed || FFailedTries < goneAfterFailedTries || !TimeoutExpired(FFailingRun))
        return;
    FGoneNoticed = true;
    HandOver([this] { FOwner->DoDeviceGone(); });
}

void TVaCommWriteThread::WaitWritable(serial::Device& Device)
{
    const auto target = Device.WritableWait();
    switch (WaitForAny({&FCloseEvent, &FFlushEvent}, INFINITE, target.Fd, target.Events)) {
    case 0: Terminate(); break;
    case 1: AcknowledgePurge(); break;
    default: break; // writable again, or the wait failed: the next pass tries
    }
}

void TVaCommWriteThread::PauseAfterFailure()
{
    switch (WaitForAny({&FCloseEvent, &FFlushEvent}, retryPauseMs)) {
    case 0: Terminate(); break;
    case 1: AcknowledgePurge(); break;
    default: break;
    }
}

void TVaCommWriteThread::AcknowledgePurge()
{
    FFlushEvent.ResetEvent();
    FFlushDoneEvent.SetEvent();
}

void TVaCommWriteThread::PurgeWrite()
{
    // While the thread hands over a notice it writes nothing, and it could answer
    // only after the notice's handler (perhaps this very caller) has returned: the
    // queue is cleared at once.
    if (!FNotifying) {
        FFlushDoneEvent.ResetEvent();
        FFlushEvent.SetEvent();
        if (!WaitServingMainThread(FFlushDoneEvent, purgeAckMs))
            return;
    }
    std::lock_guard lock(FOwner->FWriteSection);
    FBuffer.Clear();
    FRoomEvent.SetEvent();
}

bool TVaCommWriteThread::WaitServingMainThread(TVaWaitEvent& Event, std::uint32_t Timeout)
{
    // The thread may itself be waiting for the main thread to take a notice; a wait
    // on the main thread runs it meanwhile, or the thread could never answer.
    if (!platform::IsMainThread())
        return Event.WaitFor(Timeout) == wrSignaled;
    TVaTimeout timeout;
    BeginTimeout(timeout, Timeout);
    for (;;) {
        platform::CheckSynchronize(0);
        if (Event.WaitFor(roomPollMs) == wrSignaled)
            return true;
        if (TimeoutExpired(timeout))
            return false;
    }
}

bool TVaCommWriteThread::WriteData(const void* Buf, int Count)
{
    TVaTimeout timeout;
    BeginTimeout(timeout, FOwner->Buffers()->WriteTimeout());
    for (;;) {
        {
            std::lock_guard lock(FOwner->FWriteSection);
            if (Count <= FCapacity - FBuffer.Size()) {
                FBuffer.Write(Buf, Count);
                FWriteEvent.SetEvent();
                return true;
            }
            FRoomEvent.ResetEvent();
        }
        if (TimeoutExpired(timeout))
            return false;
        WaitServingMainThread(FRoomEvent, TimeoutRemaining(timeout));
    }
}

void TVaCommWriteThread::NotifyTxEmpty()
{
    Notify(EV_TXEMPTY);
}

void TVaCommWriteThread::NotifyError()
{
    Notify(EV_ERR);
}

void TVaCommWriteThread::Notify(int EventMask)
{
    HandOver([this, EventMask] { FOwner->DoEvents(EventMask); });
}

void TVaCommWriteThread::HandOver(const std::function<void()>& Notice)
{
    FNotifying = true;
    struct NoticeEnd {
        std::atomic<bool>& Flag;
        ~NoticeEnd() { Flag = false; }
    } end{FNotifying};
    try {
        FHandOver.Run(*this, FSync, Notice);
    } catch (...) {
        // A failing handler must not end the thread: later writes would all fail.
        platform::HandleException(this);
    }
}

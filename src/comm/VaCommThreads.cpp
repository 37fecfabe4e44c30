#include "VaCommThreads.h"

#include "VaComm.h"
#include "platform/core/ExceptionHandler.h"
#include "platform/serial/SerialConstants.h"

#include <thread>

TVaCommEventThread::TVaCommEventThread(TVaCustomComm* AOwner) : FOwner(AOwner)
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
        std::uint32_t mask = 0;
        // The wait also ends when Shutdown sets FEvent, with no events. A device that
        // can report nothing more (it hung up) leaves the thread waiting for FEvent
        // alone until the port closes.
        if (!device->WaitEvent(mask, FEvent.Handle())) {
            FEvent.WaitFor(INFINITE);
            continue;
        }
        FEvtMask = mask;
        if (Terminated() || FEvtMask == 0)
            continue;
        if (FSync)
            Synchronize([this] { ProcessEvent(); });
        else
            ProcessEvent();
    }
}

void TVaCommEventThread::ProcessEvent()
{
    try {
        FOwner->DoUpdateDisplay();
        if (FEvtMask & EV_RXCHAR) {
            FOwner->DoRxChar();
            FEvtMask &= ~EV_RXCHAR;
        }
        if (FEvtMask != 0)
            FOwner->DoEvents(static_cast<int>(FEvtMask));
    } catch (...) {
        platform::HandleException(this);
    }
}

void TWaitThread::Execute()
{
    // Polls as fast as the status read allows: the caller bounds the wait.
    while (!FDone && FComm->ReadBufUsed() <= 0)
        std::this_thread::yield();
    FFinished.SetEvent();
}

TVaCommWriteThread::TVaCommWriteThread(TVaCustomComm* AOwner) : FOwner(AOwner)
{
    SetThreadName("VaCommWrite");
}

void TVaCommWriteThread::Shutdown()
{
    FCloseEvent.SetEvent();
}

void TVaCommWriteThread::Execute()
{
    while (!Terminated()) {
        if (FCloseEvent.WaitFor(INFINITE) == wrSignaled)
            Terminate();
    }
}

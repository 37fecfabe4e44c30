#include "VaCommThreads.h"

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
    while (!Terminated())
        FEvent.WaitFor(INFINITE);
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

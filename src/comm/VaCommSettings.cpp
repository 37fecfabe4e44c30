/*
 * Setters for the port's properties. The line settings return early when unchanged and otherwise
 * call RewriteDCB. EventCharsChanged and FlowControlChanged also rewrite them when their objects
 * change. Buffers, port number, device name, monitored events, write mode and UpdateDCB are first
 * checked with CheckClosed. Thread priorities reach a running thread at once.
 */
#include "VaComm.h"

#include "VaCommThreads.h"

#include <string>

void TVaCustomComm::SetBaudrate(TVaBaudrate Value)
{
    if (Value == FBaudrate)
        return;
    FBaudrate = Value;
    // Picking a listed rate clears any custom rate. Setting the old custom value again later
    // therefore still counts as a change and rewrites the line settings.
    if (Value != brUser)
        FUserBaudrate = 0;
    RewriteDCB();
}

void TVaCustomComm::SetUserBaudrate(std::int32_t Value)
{
    if (Value == FUserBaudrate)
        return;
    FUserBaudrate = Value;
    FBaudrate = brUser;
    RewriteDCB();
}

void TVaCustomComm::SetParity(TVaParity Value)
{
    if (Value == FParity)
        return;
    FParity = Value;
    RewriteDCB();
}

void TVaCustomComm::SetDatabits(TVaDatabits Value)
{
    if (Value == FDatabits)
        return;
    FDatabits = Value;
    RewriteDCB();
}

void TVaCustomComm::SetStopbits(TVaStopbits Value)
{
    if (Value == FStopbits)
        return;
    FStopbits = Value;
    RewriteDCB();
}

void TVaCustomComm::SetOptions(TVaCommOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    RewriteDCB();
}

void TVaCustomComm::SetEventChars(const TVaEventChars* Value)
{
    FEventChars->Assign(Value);
}

void TVaCustomComm::SetFlowControl(const TVaFlowControl* Value)
{
    FFlowControl->Assign(Value);
}

void TVaCustomComm::SetBuffers(const TVaBuffers* Value)
{
    CheckClosed();
    FBuffers->Assign(Value);
}

void TVaCustomComm::SetPortNum(TVaPortInt Value)
{
    CheckClosed();
    FPortNum = Value;
}

void TVaCustomComm::SetDeviceName(const std::string& Value)
{
    CheckClosed();
    FDeviceName = Value;
}

void TVaCustomComm::SetMonitorEvents(TVaCommEvents Value)
{
    CheckClosed();
    FMonitorEvents = Value;
}

void TVaCustomComm::SetDirectWrite(bool Value)
{
    CheckClosed();
    FDirectWrite = Value;
}

void TVaCustomComm::SetUpdateDCB(bool Value)
{
    CheckClosed();
    FUpdateDCB = Value;
}

void TVaCustomComm::SetEventPriority(TThreadPriority Value)
{
    if (Value == FEventPriority)
        return;
    FEventPriority = Value;
    // Without a thread the value is only stored.
    if (FEventThread)
        FEventThread->SetPriority(Value);
}

void TVaCustomComm::SetWritePriority(TThreadPriority Value)
{
    if (Value == FWritePriority)
        return;
    FWritePriority = Value;
    if (FWriteThread)
        FWriteThread->SetPriority(Value);
}

std::string TVaCustomComm::Version() const
{
    // Each byte is one dotted field, highest first: for example, 0x01020304 would read as 1.2.3.4.
    constexpr std::uint32_t version = 0x01040001;
    return std::to_string(version >> 24) + "." + std::to_string((version >> 16) & 0xFF) + "." +
           std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

void TVaCustomComm::BuffersChanged(TObject*)
{
    // The write thread fixes its queue capacity, and the event thread its gather limit, from these
    // sizes when they are built. A change therefore never reaches the threads of an open port,
    // which is why CheckClosed guards it.
    CheckClosed();
}

void TVaCustomComm::EventCharsChanged(TObject*)
{
    RewriteDCB();
}

void TVaCustomComm::FlowControlChanged(TObject*)
{
    RewriteDCB();
}

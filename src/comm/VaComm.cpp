#include "VaComm.h"

#include "VaCommMessages.h"
#include "VaCommThreads.h"
#include "platform/core/ExceptionHandler.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Synchronize.h"
#include "platform/core/SystemError.h"
#include "platform/core/TickCount.h"
#include "platform/serial/LinksDirectoryTrust.h"
#include "platform/serial/SerialConstants.h"

#include <cerrno>
#include <mutex>

namespace {

// Device event of each TVaCommEvent, in ordinal order.
constexpr std::uint32_t eventCodes[] = {
    EV_BREAK, EV_CTS, EV_DSR, EV_ERR, EV_RING, EV_RLSD, EV_RXCHAR, EV_TXEMPTY, EV_RXFLAG,
    EV_PERR, EV_RX80FULL, EV_EVENT1, EV_EVENT2};

// How long Close waits after releasing the device, for drivers that need a moment
// before the device can be opened again.
constexpr std::uint32_t closePauseMs = 300;

} // namespace

TVaCustomComm::TVaCustomComm(TComponent* AOwner)
    : TVaComponent(AOwner),
      FBuffers(std::make_unique<TVaBuffers>()),
      FFlowControl(std::make_unique<TVaFlowControl>()),
      FEventChars(std::make_unique<TVaEventChars>())
{
    FBuffers->OnChange = [this](TObject* Sender) { BuffersChanged(Sender); };
    FEventChars->OnChange = [this](TObject* Sender) { EventCharsChanged(Sender); };
    FFlowControl->OnChange = [this](TObject* Sender) { FlowControlChanged(Sender); };
}

TVaCustomComm::~TVaCustomComm()
{
    Destroying();
    Close();
    RemoveAllClients();
}

TVaComm::~TVaComm()
{
    Destroying();
    Close();
}

void TVaCustomComm::Loaded()
{
    TVaComponent::Loaded();
    if (!HasState(csDesigning) && FAutoOpen)
        Open();
}

std::string TVaCustomComm::GetDevicePath() const
{
    // Linux has no device-namespace prefix: the name is resolved when it is opened.
    return FormatDeviceName(FDeviceName, FPortNum);
}

void TVaCustomComm::RaiseCommError(const std::string& Msg)
{
    const int code = GetLastError();
    throw EVaCommError(Format(Msg, {code, SysErrorMessage(code)}));
}

void TVaCustomComm::CheckCommResult(bool Ok, const std::string& Msg)
{
    if (!Ok)
        RaiseCommError(Msg);
}

void TVaCustomComm::CheckClosed() const
{
    if (Active())
        RaiseCommError(CommMessage::PortOpen);
}

void TVaCustomComm::CreateHandle()
{
    const std::string path = GetDevicePath();
    try {
        FHandle = serial::OpenDevice(path);
    } catch (const serial::UntrustedLinksDirectory& refusal) {
        throw EVaCommError(Format(CommMessage::CannotOpen, {path}) + ": " + refusal.what());
    }
    if (FHandle)
        return;
    // The path goes in quoted: a per-cent sign in it must not become a placeholder
    // when the message is formatted with the error code and text.
    const std::string quotedPath = QuoteFormatText(path);
    if (GetLastError() == ENOENT)
        RaiseCommError(Format(CommMessage::DeviceNotFound, {quotedPath}));
    RaiseCommError(Format(CommMessage::CannotOpen, {quotedPath}) + CommMessage::CannotOpenError);
}

void TVaCustomComm::Open()
{
    CheckClosed();
    CreateHandle();
    if (!Active())
        return;
    {
        // Errors kept from an earlier opening belong to a line that is gone.
        std::lock_guard lock(FGlobalSection);
        FLineErrors = 0;
    }
    try {
        WriteDCB();
        UpdateBuffers();
        UpdateTimeouts();
        UpdateEventMask();
        CreateThreads();
        DisplayOpened();
        DoOpen();
    } catch (...) {
        // Threads started before the failure must not outlive the device.
        DestroyThreads();
        CloseCommHandle();
        throw;
    }
}

void TVaCustomComm::Close()
{
    if (!Active())
        return;
    // The port's thread waits for the handler that calls this, and Close would wait
    // for the thread: refused before anything is stopped, so the port goes on.
    if (HandlingOnCallingThread())
        throw EThread(CommMessage::WaitForOwnThread);
    // Handling handed to the GUI thread runs inside its wait for the threads, on the
    // thread that holds the lock, so there the lock may be held while waiting. Any
    // other thread would dead-lock against handling that takes the lock: it stops
    // the threads first and takes the lock only to release the device.
    if (FThreadsSynced && platform::IsMainThread()) {
        std::lock_guard lock(FGlobalSection);
        DestroyThreads();
        CloseCommHandle();
    } else {
        DestroyThreads();
        std::lock_guard lock(FGlobalSection);
        CloseCommHandle();
    }
    DisplayClosed();
    DoClose();
    Sleep(closePauseMs);
}

bool TVaCustomComm::HandlingOnCallingThread() const noexcept
{
    return (FEventThread && FEventThread->HandlingOnCallingThread()) ||
           (FWriteThread && FWriteThread->HandlingOnCallingThread());
}

void TVaCustomComm::CloseCommHandle()
{
    FHandle.reset();
}

void TVaCustomComm::UpdateBuffers()
{
    if (Active())
        CheckCommResult(FHandle->SetQueueSizes(FBuffers->ReadSize(), FBuffers->WriteSize()), CommMessage::InitBuffers);
}

void TVaCustomComm::UpdateTimeouts()
{
    serial::Timeouts timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (Active())
        CheckCommResult(FHandle->SetTimeouts(timeouts), CommMessage::SetTimeouts);
}

void TVaCustomComm::UpdateEventMask()
{
    FEventMask = 0;
    for (int event = ceBreak; event <= ceEvent2; ++event) {
        if (FMonitorEvents.Contains(static_cast<TVaCommEvent>(event)))
            FEventMask |= eventCodes[event];
    }
    // The write thread reports an emptied queue itself.
    if (!FDirectWrite)
        FEventMask &= ~EV_TXEMPTY;
    if (Active())
        CheckCommResult(FHandle->SetEventMask(FEventMask), CommMessage::SetEventMask);
}

void TVaCustomComm::CreateThreads()
{
    // Both threads exist before either runs: a handler on the event thread may write
    // at once, and a write needs the write thread.
    FThreadsSynced = FSyncThreads;
    FThreadsStopping = false;
    FDeviceGoneReported = false;
    if (FEventMask != 0) {
        FEventThread = std::make_unique<TVaCommEventThread>(this);
        FEventThread->SetPriority(FEventPriority);
        FEventThread->SetSync(FThreadsSynced);
    }
    if (!FDirectWrite) {
        FWriteThread = std::make_unique<TVaCommWriteThread>(this);
        FWriteThread->SetPriority(FWritePriority);
        FWriteThread->SetSync(FThreadsSynced);
    }
    if (FEventThread)
        FEventThread->Resume();
    if (FWriteThread)
        FWriteThread->Resume();
}

void TVaCustomComm::DestroyThreads()
{
    FThreadsStopping = true;
    if (FEventThread) {
        FEventThread->Shutdown();
        FEventThread->WaitFor();
        FEventThread.reset();
    }
    if (FWriteThread) {
        FWriteThread->Shutdown();
        FWriteThread->WaitFor();
        FWriteThread.reset();
    }
}

void TVaCustomComm::Purge(std::uint32_t Flags)
{
    if (!Active())
        return;
    std::lock_guard lock(FGlobalSection);
    constexpr std::uint32_t readPair = PURGE_RXABORT | PURGE_RXCLEAR;
    if (Flags != readPair && FWriteThread)
        FWriteThread->PurgeWrite();
    CheckCommResult(FHandle->Purge(Flags), CommMessage::ClearBuffers);
}

void TVaCustomComm::PurgeRead()
{
    Purge(PURGE_RXABORT | PURGE_RXCLEAR);
}

void TVaCustomComm::PurgeWrite()
{
    Purge(PURGE_TXABORT | PURGE_TXCLEAR);
}

void TVaCustomComm::PurgeReadWrite()
{
    Purge(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

void TVaCustomComm::EscapeComm(std::uint32_t Func)
{
    if (Active())
        CheckCommResult(FHandle->EscapeFunction(Func), CommMessage::CommFunction);
}

void TVaCustomComm::GetStatus(TVaCommStatus& Status)
{
    CheckCommResult(ReadDeviceStatus(Status), CommMessage::Statistics);
}

bool TVaCustomComm::ReadDeviceStatus(TVaCommStatus& Status)
{
    std::lock_guard lock(FGlobalSection);
    Status = TVaCommStatus();
    if (!Active())
        return true;
    serial::Status status;
    const bool ok = FHandle->ReadStatus(status);
    const int error = GetLastError();
    Status.Errors = status.Errors;
    // Every status read clears the device's errors; they are kept here so that the
    // reads the receive path makes do not take them from OnError.
    FLineErrors |= status.Errors;
    if (!ok) {
        SetLastError(error);
        return false;
    }
    Status.Stat.Flags = status.HoldFlags;
    Status.Stat.cbInQue = status.InQueue;
    Status.Stat.cbOutQue = status.OutQueue;
    return true;
}

bool TVaCustomComm::CheckLineErrors()
{
    TVaCommStatus status;
    // A device that went away (EIO) has no status left to read. The errors it
    // reported are still handed on below; that it went is reported by the reads and
    // once by the write thread, not again by every event that reaches here.
    if (!ReadDeviceStatus(status) && GetLastError() != EIO)
        RaiseCommError(CommMessage::Statistics);
    std::uint32_t errors;
    {
        std::lock_guard lock(FGlobalSection);
        errors = FLineErrors;
        FLineErrors = 0;
    }
    if (errors != 0)
        DisplayLineErrors(errors);
    if (errors != 0 && OnError) {
        try {
            OnError(this, errors);
        } catch (...) {
            platform::HandleException(this);
        }
    }
    return errors != 0;
}

void TVaCustomComm::DoOpen()
{
    if (!OnOpen)
        return;
    try {
        OnOpen(this);
    } catch (...) {
        platform::HandleException(this);
    }
}

void TVaCustomComm::DoDeviceGone()
{
    if (FThreadsStopping || FDeviceGoneReported.exchange(true))
        return;
    DisplayDeviceGone();
    if (!OnDeviceGone)
        return;
    try {
        OnDeviceGone(this);
    } catch (...) {
        platform::HandleException(this);
    }
}

void TVaCustomComm::DoClose()
{
    if (!HasState(csDestroying) && OnClose)
        OnClose(this);
}

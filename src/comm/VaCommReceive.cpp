#include "VaComm.h"

#include "VaCommMessages.h"
#include "VaCommThreads.h"
#include "platform/core/SystemError.h"
#include "platform/serial/SerialConstants.h"

#include <algorithm>
#include <cerrno>
#include <memory>

int TVaCustomComm::ReadBuf(void* Buf, int Count)
{
    if (!Active() || Count <= 0)
        return 0;
    std::lock_guard lock(FGlobalSection);
    // Close may have released the device while this thread waited for the lock.
    if (!Active())
        return 0;
    // The device reads what is waiting and returns at once, so no read is ever left
    // pending on the caller's buffer after this returns.
    std::uint32_t done = 0;
    CheckCommResult(FHandle->Read(Buf, static_cast<std::uint32_t>(Count), done), CommMessage::ReadError);
    FBytesReceived.fetch_add(done, std::memory_order_relaxed);
    return static_cast<int>(done);
}

std::string TVaCustomComm::ReadText()
{
    const int count = ReadBufUsed();
    if (count <= 0)
        return {};
    std::string text(static_cast<std::size_t>(count), '\0');
    text.resize(static_cast<std::size_t>(ReadBuf(text.data(), count)));
    return text;
}

bool TVaCustomComm::ReadChar(char& Ch)
{
    return ReadBuf(&Ch, 1) == 1;
}

bool TVaCustomComm::ReadCharWait(char& Ch, int TimeOut)
{
    WaitChar(TimeOut);
    return ReadChar(Ch);
}

bool TVaCustomComm::WaitChar(int TimeOut)
{
    // No byte can reach a closed port: a wait without limit would never end.
    if (!Active())
        return false;
    // Win32 reads -1 as no limit and any other negative value as about 49 days.
    const std::uint32_t limit = TimeOut < 0 ? INFINITE : static_cast<std::uint32_t>(TimeOut);
    TWaitThread waiter(this);
    waiter.Resume();
    if (waiter.FinishedEvent().WaitFor(limit) != wrSignaled)
        waiter.SetDone(true);
    waiter.WaitFor();
    return waiter.Arrived();
}

int TVaCustomComm::ReadBufUsed()
{
    TVaCommStatus status;
    GetStatus(status);
    return static_cast<int>(status.Stat.cbInQue);
}

int TVaCustomComm::ReadBufFree()
{
    if (!Active())
        return 0;
    TVaCommStatus status;
    GetStatus(status);
    return static_cast<int>(FBuffers->ReadSize()) - static_cast<int>(status.Stat.cbInQue);
}

int TVaCustomComm::UARTReadBufUsed()
{
    return ReadBufUsed();
}

int TVaCustomComm::UARTWriteBufUsed()
{
    TVaCommStatus status;
    GetStatus(status);
    return static_cast<int>(status.Stat.cbOutQue);
}

void TVaCustomComm::DoRxChar()
{
    TVaCommStatus status;
    if (!ReadDeviceStatus(status)) {
        // The device went away since it announced the data, which has been read
        // meanwhile: the event thread stays quiet about it, as when it sees it go.
        if (GetLastError() == EIO)
            return;
        RaiseCommError(CommMessage::Statistics);
    }
    const int count = static_cast<int>(status.Stat.cbInQue);
    if (count <= 0)
        return;
    if (HasClients()) {
        // One block of the backlog and of what the driver has taken in by the time it
        // is read, up to a block's full size: a fast line arrives in few large blocks
        // instead of many small ones, each a round trip to the main thread.
        const int size = std::max(count, VaDataSize);
        const auto block = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
        const int read = ReadBuf(block.get(), size);
        if (read > 0)
            DispatchData(block.get(), read);
    } else if (OnRxChar) {
        OnRxChar(this, count);
    }
}

void TVaCustomComm::DoEvents(int EventMask)
{
    const auto has = [EventMask](std::uint32_t Bit) { return (static_cast<std::uint32_t>(EventMask) & Bit) != 0; };
    auto fire = [this](const TNotifyEvent& Event) {
        if (Event)
            Event(this);
    };
    if (has(EV_ERR))
        CheckLineErrors();
    DisplayEvents(EventMask);
    if (HasClients())
        NotifyClients(EventMask);
    if (has(EV_RXFLAG))
        fire(OnRxFlag);
    if (has(EV_CTS))
        fire(OnCts);
    if (has(EV_DSR))
        fire(OnDsr);
    if (has(EV_RING))
        fire(OnRing);
    if (has(EV_RLSD))
        fire(OnRlsd);
    if (has(EV_TXEMPTY))
        fire(OnTxEmpty);
    if (has(EV_BREAK))
        fire(OnBreak);
    if (has(EV_PERR))
        fire(OnPErr);
    if (has(EV_RX80FULL))
        fire(OnRx80Full);
    if (has(EV_EVENT1))
        fire(OnEvent1);
    if (has(EV_EVENT2))
        fire(OnEvent2);
}

/*
 * Sends bytes to the port in one of two ways. Normally WriteBuf queues them with the write thread,
 * waiting up to WriteTimeout for room. With DirectWrite set, DirectWriteBuf writes to the device
 * on the calling thread under FWriteSection, until every byte has gone or the time-out passes. The
 * used and free counts follow the same split. The dispatcher methods forward to their port and
 * return 0 or false when they have none.
 */
#include "VaComm.h"

#include "VaCommMessages.h"
#include "VaCommThreads.h"
#include "VaUtils.h"

#include <poll.h>

int TVaCustomComm::WriteBuf(const void* Buf, int Count)
{
    if (!Active() || Count < 0)
        return 0;
    if (!FDirectWrite) {
        // Only a port still being opened or closed has no write thread.
        TVaCommWriteThread* writer = FWriteThread.get();
        if (!writer)
            return 0;
        if (!writer->WriteData(Buf, Count))
            RaiseCommError(CommMessage::OutputFull);
        // Queued bytes count as written; the result says nothing of what the device has sent yet.
        return Count;
    }
    return DirectWriteBuf(Buf, Count);
}

int TVaCustomComm::DirectWriteBuf(const void* Buf, int Count)
{
    std::lock_guard lock(FWriteSection);
    TVaTimeout timeout;
    BeginTimeout(timeout, FBuffers->WriteTimeout());
    const auto* bytes = static_cast<const char*>(Buf);
    std::uint32_t written = 0;
    // The device takes what it can now; the rest follows as it makes room, until the
    // time-out. The caller's buffer is only read here, never after returning.
    for (;;) {
        std::uint32_t done = 0;
        const bool ok = FHandle->Write(bytes + written, static_cast<std::uint32_t>(Count) - written, done);
        FBytesSent.fetch_add(done, std::memory_order_relaxed);
        CheckCommResult(ok, CommMessage::WriteError);
        written += done;
        // After the time-out it returns what went so far. WriteText and WriteChar then return
        // false.
        if (written == static_cast<std::uint32_t>(Count) || TimeoutExpired(timeout))
            break;
        const auto target = FHandle->WritableWait();
        pollfd wait{target.Fd, target.Events, 0};
        // Waits at most 10 ms for room, so the time-out is checked at least that often.
        poll(&wait, 1, 10);
    }
    return static_cast<int>(written);
}

bool TVaCustomComm::WriteText(const std::string& s)
{
    const int n = static_cast<int>(s.size());
    return WriteBuf(s.data(), n) == n;
}

bool TVaCustomComm::WriteChar(char Ch)
{
    return WriteBuf(&Ch, 1) == 1;
}

int TVaCustomComm::WriteBufUsed()
{
    if (!Active())
        return 0;
    if (FDirectWrite) {
        TVaCommStatus status;
        GetStatus(status);
        return static_cast<int>(status.Stat.cbOutQue);
    }
    std::lock_guard lock(FWriteSection);
    // While the port opens or closes there may be no write thread; nothing is queued then.
    return FWriteThread ? FWriteThread->Buffer().Size() : 0;
}

int TVaCustomComm::WriteBufFree()
{
    if (!Active())
        return 0;
    const int capacity = static_cast<int>(FBuffers->WriteSize());
    if (FDirectWrite) {
        TVaCommStatus status;
        GetStatus(status);
        // In direct mode, free room is the configured size minus the device's own output queue.
        return capacity - static_cast<int>(status.Stat.cbOutQue);
    }
    std::lock_guard lock(FWriteSection);
    return FWriteThread ? capacity - FWriteThread->Buffer().Size() : 0;
}

int TVaDispatcher::WriteBuf(const void* Buf, int Count)
{
    return FComm ? FComm->WriteBuf(Buf, Count) : 0;
}

bool TVaDispatcher::WriteText(const std::string& s)
{
    return FComm && FComm->WriteText(s);
}

bool TVaDispatcher::WriteChar(char Ch)
{
    return FComm && FComm->WriteChar(Ch);
}

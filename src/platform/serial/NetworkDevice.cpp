#include "NetworkDevice.h"

#include "SerialConstants.h"
#include "platform/core/SystemError.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace serial {
namespace {

bool Fail(int Code)
{
    SetLastError(Code);
    return false;
}

constexpr std::uint32_t receiveEvents = EV_RXCHAR | EV_RXFLAG | EV_RX80FULL;

// What the classic serial API calls a provider that talks over TCP/IP.
constexpr std::uint32_t PST_TCPIP_TELNET = 0x00000102;

} // namespace

NetworkDevice::NetworkDevice(int Fd, std::string Path)
    : FFd(Fd), FPath(std::move(Path)), FScratch(receiveBufferSize)
{
}

NetworkDevice::~NetworkDevice()
{
    close(FFd);
}

bool NetworkDevice::Purge(std::uint32_t Flags)
{
    // Output the socket has taken cannot be called back; input is dropped, both what
    // the queue holds and what the socket has received so far.
    if (!(Flags & (PURGE_RXABORT | PURGE_RXCLEAR)))
        return true;
    std::lock_guard lock(FMutex);
    FInput.Clear();
    for (std::size_t count = 0; !FGone;) {
        const Receipt receipt = ReceiveLocked(FScratch.data(), FScratch.size(), count);
        FGone = receipt == Receipt::HungUp || receipt == Receipt::Failed;
        if (receipt != Receipt::Data)
            break;
    }
    WakeWaiter();
    return true;
}

bool NetworkDevice::EscapeFunction(std::uint32_t Function)
{
    switch (Function) {
    // No serial device has a reset on Linux; there is nothing to do here either.
    case RESETDEV: return true;
    case SETDTR:
    case CLRDTR:
    case SETRTS:
    case CLRRTS:
    case SETBREAK:
    case CLRBREAK:
    case SETXON:
    case SETXOFF: return Fail(ENOTTY);
    default: return Fail(EINVAL);
    }
}

bool NetworkDevice::ReadStatus(Status& Result)
{
    Result = Status();
    std::lock_guard lock(FMutex);
    // Also learns that the peer has gone, for a port that has no event thread.
    if (!PullForStatusLocked(Result.Errors))
        return false;
    int waiting = 0;
    if (!FGone && ioctl(FFd, FIONREAD, &waiting) != 0)
        waiting = 0;
    Result.InQueue = FInput.Size() + static_cast<std::uint32_t>(std::max(waiting, 0));
    Result.OutQueue = FGone ? 0 : UnsentLocked();
    return true;
}

bool NetworkDevice::GetState(DeviceControlBlock& Block)
{
    std::lock_guard lock(FMutex);
    Block = FBlock;
    return true;
}

bool NetworkDevice::SetState(const DeviceControlBlock& Block)
{
    // Kept whole and read back as written; the null stripping and event character it
    // sets apply to what is received.
    std::lock_guard lock(FMutex);
    FBlock = Block;
    return true;
}

bool NetworkDevice::GetModemStatus(std::uint32_t& Status)
{
    Status = 0;
    return Fail(ENOTTY);
}

bool NetworkDevice::GetProperties(CommProperties& Result)
{
    StartProperties(Result);
    Result.dwProvSubType = PST_TCPIP_TELNET;
    // Reads return what is waiting; the event character and null stripping are done
    // here. Nothing of a line can be set.
    Result.dwProvCapabilities = PCF_INTTIMEOUTS | PCF_SPECIALCHARS;
    Result.wSettableData = DATABITS_8;
    Result.wSettableStopParity = STOPBITS_10 | PARITY_NONE;
    return true;
}

bool NetworkDevice::WaitEvent(std::uint32_t& Mask, int CancelFd)
{
    std::unique_lock lock(FMutex);
    for (;;) {
        if (TakeEventsLocked(Mask))
            return true;
        if (FGone)
            return Fail(EIO);
        // Wait for data only while the events want it and the queue has room: data
        // left in the socket would otherwise wake the wait at once, again and again.
        const bool wantData = (FEventMask & receiveEvents) && FInput.Room() > 0;
        short deviceEvents = 0;
        const Poll polled = PollOnceLocked(lock, CancelFd, FFd, wantData, -1, deviceEvents);
        if (polled == Poll::Failed)
            return false;
        // A broken connection reports so on every poll: it is not polled again.
        if ((deviceEvents & (POLLERR | POLLHUP | POLLNVAL)) && EndedByPollError(deviceEvents))
            FGone = true;
        if (polled == Poll::Cancelled) {
            // What came by then; a broken connection is reported by the next wait.
            Mask = 0;
            TakeEventsLocked(Mask);
            return true;
        }
    }
}

bool NetworkDevice::Read(void* Buffer, std::uint32_t Count, std::uint32_t& Done)
{
    auto* out = static_cast<char*>(Buffer);
    std::lock_guard lock(FMutex);
    Done = TakeInputLocked(out, Count);
    while (Done < Count) {
        const Receipt receipt = PullOnceLocked();
        if (receipt == Receipt::Failed && Done == 0)
            return false;
        if (receipt != Receipt::Data)
            break;
        Done += FInput.Take(out + Done, Count - Done);
    }
    // Nothing left of a source that went away: a failure, not an empty read.
    if (Done == 0 && Count > 0 && FGone)
        return Fail(EIO);
    return true;
}

void NetworkDevice::PullLocked()
{
    while (FInput.Room() > 0 && PullOnceLocked() == Receipt::Data) {
    }
}

NetworkDevice::Receipt NetworkDevice::PullOnceLocked()
{
    if (FGone)
        return Receipt::Nothing;
    std::size_t count = 0;
    const std::size_t room = std::clamp<std::size_t>(FInput.Room(), 1, receiveBufferSize);
    const Receipt receipt = ReceiveLocked(FScratch.data(), room, count);
    if (receipt == Receipt::HungUp || receipt == Receipt::Failed)
        FGone = true;
    if (receipt != Receipt::Data)
        return receipt;
    // A datagram goes into the queue whole, even where that takes it past its size.
    bool eventChar = false;
    const std::uint32_t kept = InputQueue::Filter(FScratch.data(), static_cast<std::uint32_t>(count), FBlock, eventChar);
    AppendInputLocked(FScratch.data(), kept);
    NoteReceivedLocked(kept, eventChar);
    return receipt;
}

bool NetworkDevice::Write(const void* Data, std::uint32_t Count, std::uint32_t& Done)
{
    Done = 0;
    if (Count == 0)
        return true;
    std::lock_guard lock(FMutex);
    if (!SendLocked(static_cast<const char*>(Data), Count, Done)) {
        // The next status read reports the failure as a line error, for OnError.
        FErrors |= CE_IOE;
        return false;
    }
    // Once the socket has taken everything, nothing waits on our side any more.
    if (Done == Count && (FEventMask & EV_TXEMPTY)) {
        FPendingEvents |= EV_TXEMPTY;
        WakeWaiter();
    }
    return true;
}

Device::PollTarget NetworkDevice::WritableWait() const
{
    return {FFd, POLLOUT};
}

} // namespace serial

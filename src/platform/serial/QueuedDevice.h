#pragma once

#include "InputQueue.h"
#include "SerialDevice.h"

#include <mutex>

namespace serial {

// What every device that reads into its own input queue keeps: the queue and its
// recommended sizes, the time-outs, the event mask with the events pending for it,
// and the descriptor that wakes an event wait. Members marked "Locked" run, and the
// data members are used, with FMutex held.
class QueuedDevice : public Device {
public:
    ~QueuedDevice() override;
    QueuedDevice(const QueuedDevice&) = delete;
    QueuedDevice& operator=(const QueuedDevice&) = delete;

    bool SetQueueSizes(std::uint32_t InputSize, std::uint32_t OutputSize) override;
    bool SetTimeouts(const Timeouts& Value) override;
    bool SetEventMask(std::uint32_t Mask) override;

protected:
    QueuedDevice();

    // Moves the pending events of the mask to Mask; false when there are none.
    bool TakeEventsLocked(std::uint32_t& Mask);
    // Adds Count received bytes (0 adds nothing) to the events, with EV_RXFLAG
    // when the event character was among them.
    void NoteReceivedLocked(std::uint32_t Count, bool EventChar);
    // Whether the input queue holds 80 % of its capacity or more.
    bool InputNearlyFullLocked() const;
    // Appends received bytes to the queue; "80 % full" is reported once, by the
    // arrival that crosses the mark.
    void AppendInputLocked(const char* Data, std::uint32_t Count);
    // Moves up to Count queued bytes to Buffer; returns how many.
    std::uint32_t TakeInputLocked(char* Buffer, std::uint32_t Count);
    // Starts Result anew with what all devices report alike, the queue sizes among it.
    void StartProperties(CommProperties& Result);
    // Lets a device note more when the event mask was set.
    virtual void EventMaskSetLocked() {}

    // InputWaiting of a device whose driver holds received bytes behind Fd.
    std::uint32_t InputWaitingAt(int Fd);
    // Moves what the device holds into the input queue, as far as it has room.
    virtual void PullLocked() = 0;
    // For a status read: takes in what came (waking the event wait, which no longer
    // sees it at the device) and hands over the line errors. False, with EIO, once
    // the device has gone and what it sent has been read.
    bool PullForStatusLocked(std::uint32_t& Errors);
    // Whether the device has gone and nothing it sent is left to read.
    bool DrainedAfterGoneLocked() const { return FGone && FInput.Size() == 0; }

    // One step of an event wait: polls the cancel descriptor, the device descriptor
    // Fd (for input while WantData, and for its errors) and the wake descriptor,
    // without the lock, up to TimeoutMs (-1: no limit). Takes in what came, also when
    // cancelled. Failed sets LastError; otherwise DeviceEvents holds the device's poll
    // events.
    enum class Poll { Cancelled, Failed, Polled };
    Poll PollOnceLocked(std::unique_lock<std::mutex>& Lock, int CancelFd, int Fd, bool WantData, int TimeoutMs,
                        short& DeviceEvents);

    // Makes a wait in progress look again at what it waits for.
    void WakeWaiter();

    std::mutex FMutex;
    InputQueue FInput;
    std::uint32_t FEventMask = 0;
    std::uint32_t FPendingEvents = 0;
    // Line errors (CE_ bits) until a status read takes them.
    std::uint32_t FErrors = 0;
    // Set once the device has gone (unplugged, far side or peer closed): it is not
    // polled again.
    bool FGone = false;

private:
    // Drains the wake descriptor once a wait has seen it.
    void ClearWake();

    // Readable once WakeWaiter was called.
    int FWakeFd;
    std::uint32_t FInputSize = 0;
    std::uint32_t FOutputSize = 0;
    Timeouts FTimeouts;
};

} // namespace serial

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

    // Makes a wait in progress look again at what it waits for.
    void WakeWaiter();
    // For a wait's poll: readable once WakeWaiter was called.
    int WakeFd() const noexcept { return FWakeFd; }
    // Called by a wait whose poll found WakeFd readable.
    void ClearWake();

    std::mutex FMutex;
    InputQueue FInput;
    std::uint32_t FEventMask = 0;
    std::uint32_t FPendingEvents = 0;

private:
    int FWakeFd;
    std::uint32_t FInputSize = 0;
    std::uint32_t FOutputSize = 0;
    Timeouts FTimeouts;
};

} // namespace serial

#pragma once

#include "platform/serial/DeviceWatch.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TVaCustomComm;

// Keeps a port open across its device going away and coming back. When the port says
// its device has gone, the keeper closes it and waits, at no cost, for the device the
// port's name stands for to come back (DeviceWatch), then opens the port again with the
// same settings; a network source is tried after 1, 2, 4 ... 30 seconds. A try that
// fails is silent and waits for the next change or try. Main thread only.
class PortKeeper {
public:
    enum class State {
        Open,    // the port is open
        Gone,    // its device has gone; the port is closed and waits for it
        Closed   // the port is closed, and nothing brings it back by itself
    };

    // Takes the port's OnDeviceGone for as long as the keeper lives.
    explicit PortKeeper(TVaCustomComm& Port);
    ~PortKeeper();
    PortKeeper(const PortKeeper&) = delete;
    PortKeeper& operator=(const PortKeeper&) = delete;

    State CurrentState() const;
    // The port's name while its device is gone ("COM7"); empty otherwise.
    const std::string& GoneName() const noexcept { return FName; }

    // "Reconnect automatically", on at first. Off, a port whose device has gone stays
    // closed; on again, the wait for its device goes on.
    bool Reconnecting() const noexcept { return FReconnecting; }
    void SetReconnecting(bool Value);

    // Ends a wait for a device that has gone (the user closes the port or chooses
    // another): the state is Closed then.
    void StopReconnecting();

    // Runs after every change of state the keeper makes: a device gone, a port
    // opened again, a wait stopped.
    std::function<void(State)> OnStateChanged;

private:
    using Clock = std::chrono::steady_clock;

    void DeviceGone();
    void StartWatching();
    void StopWatching();
    // Looks whether the device is back and opens the port when it is and may be tried.
    void Look();
    bool TryOpen();
    void Changed();

    TVaCustomComm& FPort;
    bool FReconnecting = true;
    bool FGone = false;
    bool FTrying = false;
    std::string FName;
    std::unique_ptr<serial::DeviceWatch> FWatch;
    std::vector<std::unique_ptr<QSocketNotifier>> FNotifiers;
    // Notifiers stopped from inside their own signal: kept, silent, until the next
    // watch starts, since a notifier may not be destroyed while it signals.
    std::vector<std::unique_ptr<QSocketNotifier>> FRetired;
    // The next try of a network source, or of a device that is there but did not open.
    QTimer FRetry;
    std::chrono::milliseconds FDelay{1000};
    Clock::time_point FNotBefore;
    Clock::time_point FLastTry;
    // The news of a device gone comes queued through this; it goes with the keeper.
    QObject FContext;
};

#include "PortKeeper.h"

#include "comm/VaComm.h"
#include "platform/core/ExceptionHandler.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Tries come no closer than this, so a device that hangs up as soon as it is opened
// costs one open a second, and no more than this apart while a source stays away.
constexpr std::chrono::milliseconds firstDelay = 1s;
constexpr std::chrono::milliseconds longestDelay = 30s;

} // namespace

PortKeeper::PortKeeper(TVaCustomComm& Port) : FPort(Port)
{
    FRetry.setSingleShot(true);
    QObject::connect(&FRetry, &QTimer::timeout, [this] { Look(); });
    // It may come on a port thread, and while the port runs the thread's handling:
    // the port is closed later, from the event loop.
    FPort.OnDeviceGone = [this](TObject*) {
        QMetaObject::invokeMethod(&FContext, [this] { DeviceGone(); }, Qt::QueuedConnection);
    };
}

PortKeeper::~PortKeeper()
{
    FPort.OnDeviceGone = nullptr;
}

PortKeeper::State PortKeeper::CurrentState() const
{
    if (FGone)
        return State::Gone;
    return FPort.Active() ? State::Open : State::Closed;
}

void PortKeeper::SetReconnecting(bool Value)
{
    if (Value == FReconnecting)
        return;
    FReconnecting = Value;
    if (!FGone)
        return;
    if (Value)
        StartWatching();
    else
        StopWatching();
}

void PortKeeper::StopReconnecting()
{
    StopWatching();
    if (!std::exchange(FGone, false))
        return;
    FName.clear();
    FWatch.reset();
    Changed();
}

void PortKeeper::DeviceGone()
{
    // Closed by the user meanwhile: the news is old.
    if (FGone || !FPort.Active())
        return;
    FGone = true;
    FName = FPort.GetDevicePath();
    FWatch = std::make_unique<serial::DeviceWatch>(FName, FPort.Handle()->Path());
    Changed();
    try {
        // Releases the device, so that a USB adapter that comes back gets its number again.
        FPort.Close();
    } catch (...) {
        platform::HandleException(&FPort);
    }
    FDelay = firstDelay;
    FNotBefore = std::max(Clock::now(), FLastTry + firstDelay);
    // A network source cannot be watched: its first try comes after the first delay.
    if (FWatch->Look() == serial::DeviceWatch::Finding::Network) {
        FNotBefore = Clock::now() + firstDelay;
        FDelay = 2 * firstDelay;
    }
    if (FReconnecting)
        StartWatching();
}

void PortKeeper::StartWatching()
{
    FRetired.clear();
    if (!FWatch)
        return;
    for (int fd : FWatch->Descriptors()) {
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
            FWatch->Drain();
            Look();
        });
        FNotifiers.push_back(std::move(notifier));
    }
    Look();
}

void PortKeeper::StopWatching()
{
    for (auto& notifier : FNotifiers) {
        notifier->setEnabled(false);
        FRetired.push_back(std::move(notifier));
    }
    FNotifiers.clear();
    FRetry.stop();
}

void PortKeeper::Look()
{
    if (!FGone || !FReconnecting || FTrying)
        return;
    if (FWatch->Look() == serial::DeviceWatch::Finding::Absent) {
        FRetry.stop();
        return;
    }
    const auto now = Clock::now();
    if (now < FNotBefore) {
        if (!FRetry.isActive())
            FRetry.start(std::chrono::ceil<std::chrono::milliseconds>(FNotBefore - now));
        return;
    }
    if (TryOpen())
        return;
    FNotBefore = Clock::now() + FDelay;
    FRetry.start(FDelay);
    FDelay = std::min(2 * FDelay, longestDelay);
}

bool PortKeeper::TryOpen()
{
    FTrying = true;
    FLastTry = Clock::now();
    try {
        // The port's own open, with the settings it had; a TCP connection is made
        // while the window keeps painting.
        FPort.Open();
    } catch (...) {
        // Not yet: the next change or try will tell.
    }
    FTrying = false;
    if (!FPort.Active())
        return false;
    StopWatching();
    FWatch.reset();
    FGone = false;
    FName.clear();
    Changed();
    return true;
}

void PortKeeper::Changed()
{
    if (OnStateChanged)
        OnStateChanged(CurrentState());
}

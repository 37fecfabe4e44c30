/*
 * Limits how often a refresh runs, using a single-shot timer that Run restarts after each refresh.
 */
#include "RefreshLimit.h"

#include <utility>

RefreshLimit::RefreshLimit(int IntervalMilliseconds, std::function<void()> Refresh)
    : FRefresh(std::move(Refresh)), FInterval(IntervalMilliseconds)
{
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        // The flag is cleared before Run, so an interval with no requests ends with the timer
        // stopped.
        if (std::exchange(FPending, false))
            Run();
    });
}

void RefreshLimit::Request()
{
    if (FTimer.isActive()) {
        FPending = true;
        return;
    }
    Run();
}

void RefreshLimit::Run()
{
    FRefresh();
    FTimer.start(FInterval);
}

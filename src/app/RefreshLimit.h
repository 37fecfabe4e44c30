#pragma once

#include <QTimer>

#include <functional>

// Runs a refresh at once when asked after a quiet spell, and further ones at most once
// an interval: requests while it waits become one refresh when the wait ends. No timer
// runs while nobody asks.
class RefreshLimit {
public:
    RefreshLimit(int IntervalMilliseconds, std::function<void()> Refresh);
    RefreshLimit(const RefreshLimit&) = delete;
    RefreshLimit& operator=(const RefreshLimit&) = delete;

    void Request();
    // Whether a wait is running, a request perhaps held back in it.
    bool Holding() const { return FTimer.isActive(); }

private:
    void Run();

    std::function<void()> FRefresh;
    int FInterval;
    QTimer FTimer;
    bool FPending = false;
};

#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace serial {

// Waits on a thread of its own for a device's modem lines to change (the driver's
// TIOCMIWAIT blocks until they do) and tells of each change. The wait costs nothing
// while the lines are quiet, and Stop ends it at once.
class ModemLineWatch {
public:
    // Blocks until a change; 0 then, else an errno value (EINTR when interrupted).
    using Wait = std::function<int()>;

    // Starts the thread. Changed runs on it after each change; Failed once, with the
    // error, when the wait fails for another reason than an interruption, and the
    // thread then ends.
    ModemLineWatch(Wait WaitForChange, std::function<void()> Changed, std::function<void(int Error)> Failed);
    // Stops the thread.
    ~ModemLineWatch();
    ModemLineWatch(const ModemLineWatch&) = delete;
    ModemLineWatch& operator=(const ModemLineWatch&) = delete;

    // TIOCMIWAIT on Fd for CTS, DSR, RI and DCD.
    static int WaitOnDevice(int Fd);

private:
    void Run();
    // Ends a wait in progress: a signal interrupts the blocked call.
    void Stop();

    Wait FWait;
    std::function<void()> FChanged;
    std::function<void(int)> FFailed;
    std::mutex FMutex;
    std::condition_variable FEndedSignal;
    bool FStopping = false;
    bool FEnded = false;
    std::thread FThread;
};

} // namespace serial

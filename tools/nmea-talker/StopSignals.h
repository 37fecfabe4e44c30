#pragma once

#include <csignal>
#include <optional>
#include <stdexcept>

namespace talker {

// SIGINT, SIGTERM and SIGHUP, taken through a descriptor that every wait of the
// talker polls (signalfd), so that no handler runs and the cleanup happens on the main
// path. A SIGHUP ignored from the start (nohup) stays ignored. Create it before
// anything that needs cleaning up. The signals stay blocked after it has gone: a
// second Ctrl-C must not cut the cleanup short.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int Fd() const { return FFd; }
    // The signal that came, if one did.
    std::optional<int> Take();

private:
    int FFd = -1;
};

// A stop signal that came while the talker was still setting up.
class StopRequested : public std::runtime_error {
public:
    explicit StopRequested(int Signal);
    int Signal() const { return FSignal; }

private:
    int FSignal;
};

} // namespace talker

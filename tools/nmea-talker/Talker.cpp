#include "Talker.h"

#include "ReadableBytes.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include <poll.h>
#include <unistd.h>

namespace talker {
namespace {

// How often to look whether someone has opened the far end, while nobody has.
constexpr auto farEndCheckInterval = std::chrono::milliseconds(50);
// A talker held up longer than this (stopped, or a starved machine) lets the lost
// time go, as a real line would, instead of sending it all in one burst.
constexpr auto stallLimit = std::chrono::milliseconds(200);
// The most input shown at one go: a far end that sends faster than it is shown must
// not keep stop signals and the pacing waiting.
constexpr std::size_t mostShownAtOnce = 65536;

[[noreturn]] void Fail(int Error, const std::string& What)
{
    throw std::system_error(Error, std::generic_category(), What);
}

// A network peer that has gone or is not there: what it would have taken is lost, as
// on a line nobody listens to, and the next look at the far end tells the rest.
bool PeerAway(int Error)
{
    return Error == EPIPE || Error == ECONNRESET || Error == ECONNREFUSED;
}

} // namespace

Talker::Talker(TalkerLine& Line, ByteSource& Source, StopSignals& Stops, OutputQueue& Shown, OutputQueue& Status,
               std::optional<unsigned> Baud, std::optional<Clock::time_point> LineStart)
    : FLine(Line), FSource(Source), FStops(Stops), FShown(Shown), FStatus(Status), FLineStart(LineStart.value_or(Clock::time_point())),
      FStartWithFarEnd(!LineStart)
{
    if (Baud)
        FPacer.emplace(*Baud);
}

int Talker::Run()
{
    std::string pending;
    std::size_t done = 0;
    LookAtFarEnd();
    if (FStartWithFarEnd) {
        if (!AwaitFarEnd())
            return FStopSignal;
        FLineStart = Clock::now();
    }
    for (;;) {
        if (done == pending.size()) {
            // All sent: the line stays open and quiet, still showing what arrives.
            if (FSource.Exhausted()) {
                while (Wait(std::nullopt, false)) {
                }
                return FStopSignal;
            }
            pending = FSource.Next(FPacer ? &*FPacer : nullptr);
            done = 0;
        }
        if (FPacer) {
            const std::size_t chunk = std::min(FPacer->ChunkBytes(), pending.size() - done);
            if (!Wait(FLineStart + FPacer->LineTime(), false))
                return FStopSignal;
            CatchUpAfterStall();
            // A real GPS talks on whether or not anyone listens: the line time passes
            // either way, and bytes nobody can take are lost.
            if (FFarEndOpen && chunk > 0)
                WriteOrDrop(pending.data() + done, chunk);
            FPacer->Send(chunk);
            done += chunk;
        } else if (done < pending.size()) {
            if (!Wait(std::nullopt, true))
                return FStopSignal;
            done += WriteSome(pending.data() + done, pending.size() - done);
        }
    }
}

bool Talker::Wait(std::optional<Clock::time_point> Until, bool ForWritable)
{
    // One look at least, also when Until has passed: a talker that is behind all the
    // time (a session replayed too fast to keep up with) must still see a stop signal.
    for (bool looked = false;; looked = true) {
        const auto now = Clock::now();
        if (Until && now >= *Until && looked)
            return true;

        std::optional<Clock::duration> timeout;
        if (Until)
            timeout = std::max<Clock::duration>(*Until - now, Clock::duration::zero());
        if (!FFarEndOpen)
            timeout = std::min<Clock::duration>(timeout.value_or(farEndCheckInterval), farEndCheckInterval);
        timespec limit{};
        if (timeout) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count();
            limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }

        // A line nobody has open reports a hang-up at once, every time: leave it out.
        // Input waits in the line while the reader of what is shown lags behind.
        const short lineEvents = static_cast<short>((FShown.Waiting() ? 0 : POLLIN) | (ForWritable ? POLLOUT : 0));
        pollfd watched[4] = {{FStops.Fd(), POLLIN, 0},
                             {FFarEndOpen ? FLine.Fd() : -1, lineEvents, 0},
                             {FShown.Waiting() ? FShown.Fd() : -1, POLLOUT, 0},
                             {FStatus.Waiting() ? FStatus.Fd() : -1, POLLOUT, 0}};
        if (ppoll(watched, 4, timeout ? &limit : nullptr, nullptr) < 0) {
            const int error = errno;
            if (error != EINTR)
                Fail(error, "cannot wait for the line");
        }
        if (watched[0].revents & POLLIN) {
            if (const auto signal = FStops.Take()) {
                FStopSignal = *signal;
                return false;
            }
        }
        if (watched[2].revents)
            FShown.WriteSome();
        if (watched[3].revents)
            FStatus.WriteSome();
        if (watched[1].revents & POLLIN)
            ShowInput();
        if (ForWritable && FFarEndOpen && (watched[1].revents & POLLOUT))
            return true;
        // An open far end that stayed quiet is open still: its closing would have
        // woken us. Otherwise look again.
        if (!FFarEndOpen || watched[1].revents)
            LookAtFarEnd();
    }
}

bool Talker::AwaitFarEnd()
{
    while (!FFarEndOpen) {
        if (!Wait(Clock::now() + farEndCheckInterval, false))
            return false;
    }
    return true;
}

void Talker::LookAtFarEnd()
{
    FFarEndOpen = FLine.FarEndOpen();
    if (!FFarEndOpen)
        ShowInput();   // what the far end sent just before it closed
}

void Talker::ShowInput()
{
    if (FLine.Fd() < 0)
        return;   // between two network clients
    char buffer[4096];
    for (std::size_t shown = 0; shown < mostShownAtOnce && !FShown.Waiting();) {
        const ssize_t n = read(FLine.Fd(), buffer, sizeof buffer);
        if (n <= 0) {
            // EIO: nobody at the far end (a pseudo-terminal's master); the line check
            // tells a device that has gone.
            const int error = n < 0 ? errno : 0;
            if (error != 0 && error != EAGAIN && error != EINTR && error != EIO && !PeerAway(error))
                Fail(error, "cannot read from " + FLine.DevicePath().string());
            return;
        }
        FShown.Add(ReadableBytes(std::string_view(buffer, static_cast<std::size_t>(n))));
        shown += static_cast<std::size_t>(n);
    }
}

void Talker::WriteOrDrop(const char* Data, std::size_t Size)
{
    // EAGAIN: the far end is open but does not read and its queue is full.
    const int error = write(FLine.Fd(), Data, Size) < 0 ? errno : 0;
    if (PeerAway(error))
        LookAtFarEnd();
    else if (error != 0 && error != EAGAIN && error != EINTR)
        Fail(error, "cannot write to " + FLine.DevicePath().string());
}

std::size_t Talker::WriteSome(const char* Data, std::size_t Size)
{
    const ssize_t n = write(FLine.Fd(), Data, Size);
    if (n >= 0)
        return static_cast<std::size_t>(n);
    const int error = errno;
    // A peer gone is noticed now: the line it kept writable would be polled in vain.
    if (PeerAway(error))
        LookAtFarEnd();
    else if (error != EAGAIN && error != EINTR)
        Fail(error, "cannot write to " + FLine.DevicePath().string());
    return 0;
}

void Talker::CatchUpAfterStall()
{
    const auto lineNow = std::chrono::duration_cast<Pacer::Duration>(Clock::now() - FLineStart);
    if (lineNow - FPacer->LineTime() > stallLimit)
        FPacer->IdleUntil(lineNow);
}

} // namespace talker

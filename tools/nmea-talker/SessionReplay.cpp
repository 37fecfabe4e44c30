#include "SessionReplay.h"

#include "StopSignals.h"

#include "session/Escape.h"

#include <algorithm>
#include <stdexcept>

namespace talker {
namespace {

// How much of a session is checked between two looks for a stop signal.
constexpr std::size_t stopLookInterval = 65536;
// Later than any session lasts: a time beyond it is taken as it, which keeps the
// line's clock far from overflowing however slow the replay.
constexpr double latestDueNanoseconds = 1e18;   // some 31 years
// Where the passes stop adding up: far beyond any replay, however fast, and far enough
// below the largest count of milliseconds that no offset from it overflows.
constexpr std::chrono::milliseconds latestPassStart = std::chrono::milliseconds::max() / 4;

std::string Told(const session::Record& Item)
{
    const std::string what = Item.Kind == session::Kind::Sent ? "sent" : "event";
    return "nmea-talker: " + what + " at " + session::FormatTime(Item.At) + ": " + session::EscapeBytes(Item.Bytes);
}

} // namespace

SessionReplay::SessionReplay(const std::filesystem::path& File, double Speed, bool Once, ReportLine Report,
                             StopSignals* Stops)
    : FRecords(File), FSpeed(Speed), FOnce(Once), FReport(std::move(Report))
{
    if (!(Speed > 0))
        throw std::invalid_argument("the speed must be above zero");
    Check(Stops);
    FRecords.Rewind();
    FNext = Read();
}

void SessionReplay::Check(StopSignals* Stops)
{
    std::optional<session::Time> first, latest;
    std::size_t lastLook = 0;
    while (const auto item = FRecords.Next()) {
        first = first.value_or(item->At);
        latest = std::max(latest.value_or(item->At), item->At);
        // A received record without bytes sends nothing: a session of only those has
        // nothing to replay, and would keep the talker busy with nothing.
        FReceivedRecords += item->Kind == session::Kind::Received && !item->Bytes.empty();
        if (Stops && FRecords.BytesRead() - lastLook >= stopLookInterval) {
            lastLook = FRecords.BytesRead();
            if (const auto signal = Stops->Take())
                throw StopRequested(*signal);
        }
    }
    if (FReceivedRecords == 0)
        throw std::runtime_error(FRecords.Path().string() + " holds no received records ('<') to replay");
    FFirst = *first;
    FPassLength = *latest - *first;
}

std::optional<SessionReplay::Timed> SessionReplay::Read()
{
    auto item = FRecords.Next();
    if (!item && !FOnce) {
        FRecords.Rewind();
        FPassStart = std::min(FPassStart + FPassLength, latestPassStart);
        item = FRecords.Next();
        if (!item)
            throw std::runtime_error(FRecords.Path().string() + " has lost its records while it was replayed");
    }
    if (!item)
        return std::nullopt;
    const std::chrono::milliseconds offset = FPassStart + (item->At - FFirst);
    return Timed{std::move(*item), offset};
}

Pacer::Duration SessionReplay::Due(std::chrono::milliseconds Offset) const
{
    const double nanoseconds = static_cast<double>(Offset.count()) * 1e6 / FSpeed;
    return Pacer::Duration(static_cast<Pacer::Duration::rep>(std::clamp(nanoseconds, 0.0, latestDueNanoseconds)));
}

std::string SessionReplay::Next(Pacer* Line)
{
    if (FNote && FReport)
        FReport(*FNote);
    FNote.reset();
    if (!FNext)
        return {};
    Timed due = std::move(*FNext);
    FNext = Read();
    if (Line)
        Line->IdleUntil(Due(due.Offset));
    if (due.Item.Kind == session::Kind::Received)
        return std::move(due.Item.Bytes);
    FNote = Told(due.Item);
    return {};
}

} // namespace talker

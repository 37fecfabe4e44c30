#pragma once

#include "ByteSource.h"
#include "Pacer.h"
#include "SessionRecords.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace talker {

class StopSignals;

// A session log replayed with its timing: the bytes of each received record at its
// time after the first record, divided by Speed, on the line's clock; each sent record
// and event told (on Report) when its time comes. Times are counted from the first
// record every time, so that late wake-ups do not add up; a record whose time is
// behind the one before goes at once. After the last record the next pass starts at
// the latest time of the one before, unless the session goes Once.
class SessionReplay : public ByteSource {
public:
    using ReportLine = std::function<void(const std::string& Line)>;

    // Checks the whole file first: throws std::runtime_error naming the file (and the
    // line) for a line that is no record, for a session with no received bytes, and
    // when the file cannot be read; StopRequested when a stop signal of Stops comes
    // meanwhile. Speed must be above 0.
    SessionReplay(const std::filesystem::path& File, double Speed, bool Once, ReportLine Report,
                  StopSignals* Stops = nullptr);

    // The next received record's bytes, with the line left idle until their time. A
    // sent record or an event gives nothing to send, with the line idle until its
    // time: the next call, which comes then, tells it.
    std::string Next(Pacer* Line) override;
    bool Exhausted() const override { return !FNext && !FNote; }

    // How many received records one pass sends.
    std::size_t ReceivedRecords() const { return FReceivedRecords; }

private:
    // A record and its time after the first record of the first pass.
    struct Timed {
        session::Record Item;
        std::chrono::milliseconds Offset;
    };

    void Check(StopSignals* Stops);
    // The record after the last one read, from the start again after the last unless Once.
    std::optional<Timed> Read();
    Pacer::Duration Due(std::chrono::milliseconds Offset) const;

    SessionRecords FRecords;
    double FSpeed;
    bool FOnce;
    ReportLine FReport;
    std::size_t FReceivedRecords = 0;
    session::Time FFirst{};
    std::chrono::milliseconds FPassLength{0};   // from the first record to the latest
    std::chrono::milliseconds FPassStart{0};
    std::optional<Timed> FNext;
    std::optional<std::string> FNote;           // told when the line's clock reaches it
};

} // namespace talker

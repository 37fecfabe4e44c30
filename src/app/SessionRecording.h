#pragma once

#include "session/SessionFile.h"
#include "session/SessionLog.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

// A session recording: the blocks the port receives and sends and its events, as
// timestamped records in a session file, each block's records written as it is handled
// (one write). A record of bytes still open is ended by a timer after its quiet time,
// so `tail -f` sees it then. A write that fails stops the recording and is reported
// once, from the event loop, to the central exception handler. Main thread only.
class SessionRecording {
public:
    SessionRecording();
    ~SessionRecording();
    SessionRecording(const SessionRecording&) = delete;
    SessionRecording& operator=(const SessionRecording&) = delete;

    // Stops a recording in progress, then records into File, made anew, after a
    // heading with the program's version and Port ("COM7 (/dev/pts/3), 38400 8N1,
    // flow none"). Throws std::runtime_error naming the file and the reason; nothing is
    // recorded then.
    void Start(const std::filesystem::path& File, std::string_view Port);
    // Ends the records in progress, writes "recording stopped" last and closes the file.
    void Stop();
    bool Recording() const noexcept { return FFile != nullptr; }
    // The file being recorded into; empty while not recording.
    std::filesystem::path File() const { return FFile ? FFile->Path() : std::filesystem::path(); }

    // Each is timed now and written at once; nothing while not recording.
    void Received(std::string_view Bytes);
    void Sent(std::string_view Bytes);
    void Event(std::string_view Text);

    // Told when a failed write has stopped the recording, before the report.
    std::function<void()> OnFailed;

private:
    template <typename Action>
    void Handle(Action&& Act);
    void EndQuiet();
    void ScheduleQuiet();
    void Fail();
    void Close();

    std::unique_ptr<session::SessionFile> FFile;
    std::unique_ptr<session::SessionLog> FLog;
    QTimer FQuiet;
    // A failure's report comes queued through this; it goes with the recording.
    QObject FContext;
};

/*
 * Records the port's received and sent bytes and its events as timed records: each call goes
 * through Handle, which lets the SessionLog write into the SessionFile, flushes the file and then
 * sets a single-shot timer to the log's next quiet deadline. When the timer fires, EndQuiet lets
 * the log end a record that is still open. A std::runtime_error from writing or flushing closes
 * the log and the file, calls OnFailed and queues the exception to the platform handler. Received,
 * Sent and Event do nothing until Start has made a file.
 */
#include "SessionRecording.h"

#include "platform/core/ExceptionHandler.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

SessionRecording::SessionRecording()
{
    FQuiet.setSingleShot(true);
    QObject::connect(&FQuiet, &QTimer::timeout, [this] { EndQuiet(); });
}

SessionRecording::~SessionRecording()
{
    // Cleared first so that a failing last write in Stop does not call OnFailed from the
    // destructor.
    OnFailed = nullptr;
    Stop();
}

void SessionRecording::Start(const std::filesystem::path& File, std::string_view Port)
{
    // Stopped first: the new file may be the old one.
    Stop();
    FFile = std::make_unique<session::SessionFile>(File, session::HeadingLine(TALMORIN_VERSION, Port));
    // The log's records go to FFile, which is made first and is reset after the log in Close, so
    // the sink never outlives its file.
    FLog = std::make_unique<session::SessionLog>([this](const session::Record& Item) { FFile->Write(Item); });
}

void SessionRecording::Stop()
{
    if (!FFile)
        return;
    Handle([this](session::Time At) { FLog->Event("recording stopped", At); });
    Close();
}

void SessionRecording::Received(std::string_view Bytes)
{
    if (FFile)
        Handle([this, Bytes](session::Time At) { FLog->Received(Bytes, At); });
}

void SessionRecording::Sent(std::string_view Bytes)
{
    if (FFile)
        Handle([this, Bytes](session::Time At) { FLog->Sent(Bytes, At); });
}

void SessionRecording::Event(std::string_view Text)
{
    if (FFile)
        Handle([this, Text](session::Time At) { FLog->Event(Text, At); });
}

template <typename Action>
void SessionRecording::Handle(Action&& Act)
{
    try {
        Act(session::Now());
        FFile->Flush();
    } catch (const std::runtime_error&) {
        Fail();
        return;
    }
    ScheduleQuiet();
}

void SessionRecording::EndQuiet()
{
    if (FFile)
        Handle([this](session::Time At) { FLog->EndQuiet(At); });
}

void SessionRecording::ScheduleQuiet()
{
    const auto due = FLog ? FLog->QuietDue() : std::nullopt;
    if (!due) {
        FQuiet.stop();
        return;
    }
    // The remaining time is clamped at zero: a deadline already 5 ms past starts the timer with 0
    // ms, so it fires at the next turn of the event loop.
    FQuiet.start(std::max(*due - session::Now(), std::chrono::milliseconds(0)));
}

void SessionRecording::Fail()
{
    // Valid only because Fail is called from inside Handle's catch block; it is taken before Close
    // destroys the log and the file.
    const std::exception_ptr fault = std::current_exception();
    Close();
    if (OnFailed)
        OnFailed();
    // Reported from the event loop: a message box here would hold up the port's data.
    QMetaObject::invokeMethod(
        &FContext,
        [fault] {
            try {
                std::rethrow_exception(fault);
            } catch (...) {
                platform::HandleException(nullptr);
            }
        },
        Qt::QueuedConnection);
}

void SessionRecording::Close()
{
    FQuiet.stop();
    // The log goes before the file because its sink writes into FFile.
    FLog.reset();
    FFile.reset();
}

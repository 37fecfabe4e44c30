/*
 * Writes capture blocks straight to FFile while nothing waits. When ByteFile reports EAGAIN, the
 * rest of the block goes to FQueue and StartWaiting arms a write notifier and the single-shot
 * FPatience timer. ReaderMadeRoom drains the queue each time the notifier fires and calls
 * StopWaiting once it is empty; the timer's Fail, or a queue past MaxWaiting, drops everything.
 * Close gives the rest of the timer's time to a blocking poll loop.
 */
#include "CaptureWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>

CaptureWriter::CaptureWriter()
{
    FPatience.setSingleShot(true);
    // The timer fires only if the queue was not emptied within PatienceMs, since StopWaiting stops
    // it.
    QObject::connect(&FPatience, &QTimer::timeout, [this] { Fail(EAGAIN); });
}

int CaptureWriter::Open(const std::string& Path, bool Append) noexcept
{
    // The count of bytes lost in closing is dropped here.
    static_cast<void>(Close());
    FWritten = 0;
    return FFile.Open(Path, Append);
}

std::size_t CaptureWriter::Close() noexcept
{
    const std::size_t lost = Waiting() > 0 ? HandOverBeforeClosing() : 0;
    StopWaiting();
    FWritable.reset();
    FFile.Close();
    return lost;
}

int CaptureWriter::Write(const char* Data, std::size_t Count)
{
    if (Waiting() == 0) {
        std::size_t written = 0;
        const int error = FFile.Write(Data, Count, &written);
        FWritten += static_cast<std::int64_t>(written);
        // Success and any failure but EAGAIN end here; on EAGAIN the part the file took is counted
        // and the rest is queued.
        if (error != EAGAIN)
            return error;
        Data += written;
        Count -= written;
        StartWaiting();
    }
    // With 900000 bytes waiting, a 200000-byte block passes the 1 MiB limit: the whole queue is
    // dropped with it and EAGAIN returned.
    if (Waiting() + Count > MaxWaiting) {
        StopWaiting();
        return EAGAIN;
    }
    Queue(Data, Count);
    return 0;
}

int CaptureWriter::WriteWaiting() noexcept
{
    std::size_t written = 0;
    const int error = FFile.Write(FQueue.data() + FSent, Waiting(), &written);
    FSent += written;
    FWritten += static_cast<std::int64_t>(written);
    return error;
}

void CaptureWriter::Queue(const char* Data, std::size_t Count)
{
    // What the reader took goes once it is the larger part: each byte moves at most once.
    if (FSent > 0 && FSent >= Waiting()) {
        FQueue.erase(0, FSent);
        FSent = 0;
    }
    FQueue.append(Data, Count);
}

void CaptureWriter::StartWaiting()
{
    if (!FWritable) {
        // One notifier serves until Close resets it, so a newly opened file gets a notifier on its
        // own handle.
        FWritable = std::make_unique<QSocketNotifier>(FFile.Handle(), QSocketNotifier::Write);
        QObject::connect(FWritable.get(), &QSocketNotifier::activated, [this] { ReaderMadeRoom(); });
    }
    FWritable->setEnabled(true);
    // The second counts from the moment the reader fell behind, not from its last read.
    FPatience.start(PatienceMs);
}

void CaptureWriter::StopWaiting() noexcept
{
    if (FWritable)
        FWritable->setEnabled(false);
    FPatience.stop();
    FQueue.clear();
    FSent = 0;
}

void CaptureWriter::ReaderMadeRoom()
{
    const int error = WriteWaiting();
    // Bytes still left: the notifier stays enabled and fires again when the reader makes more
    // room.
    if (error == EAGAIN)
        return;
    if (error != 0) {
        Fail(error);
        return;
    }
    StopWaiting();
}

void CaptureWriter::Fail(int Error)
{
    StopWaiting();
    if (OnFailure)
        OnFailure(Error);
}

std::size_t CaptureWriter::HandOverBeforeClosing() noexcept
{
    using Clock = std::chrono::steady_clock;
    // remainingTime is -1 for a stopped timer; clamped to 0, that leaves no time and the loop ends
    // at once.
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(FPatience.remainingTime(), 0));
    while (Waiting() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd writable{FFile.Handle(), POLLOUT, 0};
        // A timed-out poll or EINTR still tries a write; the deadline is checked again at the top.
        if (::poll(&writable, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        const int error = WriteWaiting();
        if (error != 0 && error != EAGAIN)
            break;
    }
    return Waiting();
}

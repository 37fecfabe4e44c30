#pragma once

#include "platform/core/ByteFile.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The capture file as the terminal writes it: each block goes to the file as it
// arrives. A pipe or FIFO whose reader has fallen behind takes only part of a block;
// the rest waits here, in order, and goes out whenever the reader makes room, while
// the window goes on drawing. A reader that has not caught up a second after it fell
// behind, or that lets more than MaxWaiting bytes pile up, ends the writing (EAGAIN).
class CaptureWriter {
public:
    static constexpr std::size_t MaxWaiting = 1 << 20;
    static constexpr int PatienceMs = 1000;

    CaptureWriter();
    ~CaptureWriter() { static_cast<void>(Close()); }
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // As ByteFile::Open; the count of written bytes starts again at 0. Close an open
    // file first: what its reader left behind is lost here without a word.
    int Open(const std::string& Path, bool Append) noexcept;
    // Gives the bytes still waiting what is left of the reader's second, then closes;
    // the count of those the reader did not take, which are lost.
    std::size_t Close() noexcept;
    bool IsOpen() const noexcept { return FFile.IsOpen(); }

    // Writes a block, or queues it behind the bytes still waiting; the system's error
    // when the file fails or the reader is too far behind, 0 otherwise.
    int Write(const char* Data, std::size_t Count);
    // Bytes the file has taken since it was opened.
    std::int64_t Written() const noexcept { return FWritten; }
    // Bytes waiting for the reader to make room.
    std::size_t Waiting() const noexcept { return FQueue.size() - FSent; }

    // The waiting bytes failed later, outside Write: the reader stayed behind too long
    // or went away. They are dropped.
    std::function<void(int Error)> OnFailure;

private:
    // Hands the reader as many waiting bytes as it takes now; EAGAIN when some are left.
    int WriteWaiting() noexcept;
    void Queue(const char* Data, std::size_t Count);
    void StartWaiting();
    void StopWaiting() noexcept;
    void ReaderMadeRoom();
    void Fail(int Error);
    // The waiting bytes the reader did not take in what is left of its second.
    std::size_t HandOverBeforeClosing() noexcept;

    ByteFile FFile;
    std::int64_t FWritten = 0;
    // The waiting bytes are FQueue from FSent on.
    std::string FQueue;
    std::size_t FSent = 0;
    std::unique_ptr<QSocketNotifier> FWritable;
    QTimer FPatience;
};

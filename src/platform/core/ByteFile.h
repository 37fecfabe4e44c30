#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An untyped file of bytes, written straight through to the system with no buffer of
// our own: once Write returns, every reader of the file (tail -f) sees the bytes, and a
// crash of the program cannot lose them. Other programs may read the file meanwhile.
// Failures return the system's error code (errno); 0 is success.
class ByteFile {
public:
    ByteFile() = default;
    ~ByteFile() { Close(); }
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    // Append: opens the existing file and writes at its end; otherwise creates the
    // file or truncates it. Closes what was open first; on failure the file stays closed.
    int Open(const std::string& Path, bool Append) noexcept;
    void Close() noexcept;
    bool IsOpen() const noexcept { return FFd >= 0; }
    // The system's descriptor, for waiting until it takes bytes again; -1 when closed.
    int Handle() const noexcept { return FFd; }

    // Writes all Count bytes at the current position, in as many calls as the system
    // needs. Written, when given, tells how many the file took, also on failure: a
    // pipe whose reader is behind takes part of them and fails with EAGAIN.
    int Write(const void* Data, std::size_t Count, std::size_t* Written = nullptr) noexcept;
    // The file's size in bytes; -1 when it is closed.
    std::int64_t Size() const noexcept;

private:
    int FFd = -1;
};

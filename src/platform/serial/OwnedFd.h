#pragma once

#include <utility>

#include <unistd.h>

namespace serial {

// A file descriptor closed when this goes, unless it was handed on with Release.
class OwnedFd {
public:
    explicit OwnedFd(int Fd = -1) noexcept : FFd(Fd) {}
    ~OwnedFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    OwnedFd(OwnedFd&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}
    OwnedFd& operator=(OwnedFd&& Other) noexcept
    {
        std::swap(FFd, Other.FFd);
        return *this;
    }

    int Get() const noexcept { return FFd; }
    explicit operator bool() const noexcept { return FFd >= 0; }
    int Release() noexcept { return std::exchange(FFd, -1); }

private:
    int FFd;
};

} // namespace serial

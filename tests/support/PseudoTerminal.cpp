/*
 * Opens a pseudo-terminal pair whose master end the test drives, and moves bytes through that
 * master. The constructor sets the slave raw, keeps one slave descriptor open and makes the master
 * non-blocking. Send, Receive and ReceiveWaiting all read or write the master and use poll for any
 * waiting. HangUp closes both descriptors and sets them to -1, so the destructor closes nothing
 * twice. FarSideChatter copies the master descriptor when it is built, so it must be destroyed
 * before the PseudoTerminal hangs up or goes away.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace testing_support {

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    int slave = -1;
    // openpty writes the slave's path into name, which becomes SlavePath; a failure throws with
    // the errno of the call.
    if (openpty(&FMaster, &slave, name, nullptr, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "openpty");
    FSlavePath = name;
    // Raw on both sides so bytes pass unchanged whatever the engine sets.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // Keeping one slave descriptor open means the master never sees a hang-up when
    // the engine closes and reopens the device.
    FSlaveKeeper = slave;
    // With the master non-blocking, a full buffer makes write fail with EAGAIN instead of
    // stalling, so Send can wait in poll and ReceiveWaiting never blocks in read.
    fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    if (FSlaveKeeper >= 0)
        close(FSlaveKeeper);
    if (FMaster >= 0)
        close(FMaster);
}

void PseudoTerminal::Send(const std::string& Data)
{
    std::size_t sent = 0;
    while (sent < Data.size()) {
        // A partial write only moves sent forward; the next round writes the rest.
        const ssize_t n = write(FMaster, Data.data() + sent, Data.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        // A zero write, EAGAIN or EINTR falls through to a poll of at most one second and then
        // retries; the loop has no deadline and ends only when everything is written or write
        // fails another way.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "write to pseudo-terminal");
        pollfd p{FMaster, POLLOUT, 0};
        poll(&p, 1, 1000);
    }
}

std::string PseudoTerminal::Receive(std::size_t Count, std::chrono::milliseconds Timeout)
{
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (data.size() < Count) {
        // The time left is recomputed each round, so the total wait stays within Timeout however
        // often poll wakes early.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{FMaster, POLLIN, 0};
        // A poll timeout or an interrupted poll goes back to the deadline check instead of
        // reading.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        // The read is capped at what is still missing: with Count 10 and 7 bytes held, it asks for
        // at most 3, so the result never exceeds Count.
        const ssize_t n = read(FMaster, buffer, std::min(sizeof buffer, Count - data.size()));
        if (n > 0)
            data.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return data;
}

void PseudoTerminal::HangUp()
{
    if (FSlaveKeeper >= 0) {
        close(FSlaveKeeper);
        FSlaveKeeper = -1;
    }
    if (FMaster >= 0) {
        close(FMaster);
        FMaster = -1;
    }
}

void PseudoTerminal::ReceiveWaiting(std::string& Received, std::size_t Count)
{
    char buffer[256];
    pollfd ready{FMaster, POLLIN, 0};
    // A poll timeout of 0 only reports what is already there; each read takes up to 256 bytes
    // whatever Count is, so Received can go past Count.
    while (Received.size() < Count && poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
        const ssize_t n = read(FMaster, buffer, sizeof buffer);
        if (n <= 0)
            break;
        Received.append(buffer, static_cast<std::size_t>(n));
    }
}

FarSideChatter::FarSideChatter(PseudoTerminal& Far, std::string Sentence)
    : FThread([this, fd = Far.MasterFd(), sentence = std::move(Sentence)] {
          while (!FStop) {
              pollfd room{fd, POLLOUT, 0};
              // The 10 ms poll bounds how long the thread goes without checking FStop; the write's
              // result is thrown away on purpose.
              if (poll(&room, 1, 10) == 1 && (room.revents & POLLOUT))
                  (void)!write(fd, sentence.data(), sentence.size());
          }
      })
{
}

FarSideChatter::~FarSideChatter()
{
    // The flag is set before the join, so the thread sees it within one poll round and the join
    // returns.
    FStop = true;
    FThread.join();
}

} // namespace testing_support

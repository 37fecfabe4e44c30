#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testing_support {

// A pseudo-terminal pair: the test holds the master ("far side"), the engine opens
// the slave by its path like any serial device.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return FSlavePath; }
    int MasterFd() const { return FMaster; }
    // A descriptor of the slave held by the test: reads the settings the engine made.
    int SlaveFd() const { return FSlaveKeeper; }

    // Writes all of Data to the far side.
    void Send(const std::string& Data);
    // Reads from the far side until Count bytes have come or Timeout has passed.
    std::string Receive(std::size_t Count, std::chrono::milliseconds Timeout = std::chrono::seconds(10));
    // Adds to Received what the far side holds now, until it has Count bytes or more
    // (a surplus shows); never waits, so a loop that serves the main thread can call it.
    void ReceiveWaiting(std::string& Received, std::size_t Count);
    // Closes the far side: the slave sees a hang-up.
    void HangUp();

private:
    int FMaster = -1;
    int FSlaveKeeper = -1;
    std::string FSlavePath;
};

// Writes Sentence to the far side over and over, from a thread of its own, until it
// is destroyed. It never blocks: a port that stops reading only holds it back.
class FarSideChatter {
public:
    FarSideChatter(PseudoTerminal& Far, std::string Sentence);
    ~FarSideChatter();
    FarSideChatter(const FarSideChatter&) = delete;
    FarSideChatter& operator=(const FarSideChatter&) = delete;

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace testing_support

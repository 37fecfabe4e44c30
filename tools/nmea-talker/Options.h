#pragma once

#include "platform/serial/NetworkName.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace talker {

struct Options {
    std::optional<std::string> DevicePath;     // none: a new pseudo-terminal
    std::optional<serial::HostPort> TcpListen; // serve TCP clients there instead
    std::optional<serial::HostPort> UdpSend;   // send datagrams there instead
    int ComNumber = 7;
    unsigned Baud = 38400;
    int EpochsPerSecond = 1;
    std::optional<std::uint64_t> Seed;         // none: the clock's time and a random track
    std::optional<std::string> ReplayFile;
    std::optional<std::string> SessionFile;    // a session log to replay with its timing
    double Speed = 1;                          // with SessionFile: 10 is ten times as fast
    std::optional<double> Corrupt;             // the share of sentences to damage, 0 to 1
    bool Flood = false;
    bool Once = false;                         // with ReplayFile or SessionFile: one pass, then quiet
    bool Replace = false;                      // take the COM name over from a link still in use
    bool NoLink = false;                       // with DevicePath: no COM name at all
    bool Check = false;                        // only say whether the COM name may be taken
    bool Help = false;

    std::string ComName() const { return "COM" + std::to_string(ComNumber); }
};

// A command line the talker cannot follow; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name ("--baud 4800" or "--baud=4800").
Options ParseOptions(const std::vector<std::string>& Arguments);

std::string Usage();

// How the talker talks, for its ready line: "38400 baud, damaging 0.4 % of the
// sentences, 1 epoch a second, seed 3".
std::string Description(const Options& Settings);

} // namespace talker

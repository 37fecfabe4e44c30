#pragma once

#include "PortSettings.h"

#include <QStringList>

#include <optional>
#include <string>
#include <variant>

// What the command line asks for at start.
struct CommandLine {
    // The settings it gives; with a PORT, the port's name too.
    PortSettings Port;
    // The PORT as given ("COM65", "/dev/ttyUSB0", "tcp://HOST:PORT"): it opens at start.
    std::optional<std::string> PortName;
    std::optional<std::string> CaptureFile;
    bool CaptureAppend = false;
    // The session file recorded into from the start.
    std::optional<std::string> RecordFile;
};

// The program ends before any window shows: what it prints on standard output and
// standard error, and its exit status.
struct EarlyExit {
    int Status = 0;
    std::string Output;
    std::string Errors;
};

// Reads the program's arguments (its name first, Qt's own options already taken out).
// --help and --version end it with status 0; a bad option or value with status 2, a
// message and the usage.
std::variant<CommandLine, EarlyExit> ReadCommandLine(const QStringList& Arguments);

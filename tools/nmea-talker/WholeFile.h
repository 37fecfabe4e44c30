#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace talker {

class StopSignals;

// The whole content of File, or nullopt when it holds more than MostBytes (a source
// that never ends, such as /dev/zero, does). Read without blocking in a way a stop
// signal could not end: a named pipe is read as its writer writes it, until the writer
// closes it, and may have no writer yet. Throws StopRequested when a stop signal of
// Stops (when given) comes first, std::runtime_error when the file cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& File, std::size_t MostBytes, StopSignals* Stops);

} // namespace talker

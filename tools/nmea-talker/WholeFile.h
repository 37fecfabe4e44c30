#pragma once

#include <filesystem>
#include <string>

namespace talker {

class StopSignals;

// The whole content of File, read without blocking in a way a stop signal could not
// end: a named pipe is read as its writer writes it, until the writer closes it, and
// may have no writer yet. Throws StopRequested when a stop signal of Stops (when
// given) comes first, std::runtime_error when the file cannot be read.
std::string ReadWholeFile(const std::filesystem::path& File, StopSignals* Stops);

} // namespace talker

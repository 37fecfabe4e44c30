#pragma once

#include <string>

// The calling thread's last system error, as the platform layer recorded it. Our
// serial and synchronisation calls report failure by returning false and leaving the
// errno value here, so the engine can read it after the call like any system error.
int GetLastError() noexcept;
void SetLastError(int Code) noexcept;

// The system's text for an error code (strerror), with trailing blanks, control
// characters and full stops removed: "No such file or directory".
std::string SysErrorMessage(int Code);

/*
 * Message texts that the port's error paths raise by name. ReadBuf passes ReadError to
 * CheckCommResult, DoRxChar raises Statistics when the device status cannot be read, and WriteBuf
 * raises OutputFull. Texts containing %d and %s need both arguments, in that order.
 */
#pragma once

// The engine's messages. %d and %s take the system error code and its text.
namespace CommMessage {

inline constexpr const char* PortOpen = "Can't perform this operation while port is open";
inline constexpr const char* PortClosed = "Can't perform this operation while port is closed";
inline constexpr const char* DeviceNotFound = "Specified device not found (%s).";
inline constexpr const char* CannotOpen = "Can't open specified device %s";
// Starts with a space and a parenthesis, so it reads as a suffix to CannotOpen rather than as a
// message of its own.
inline constexpr const char* CannotOpenError = " (Error %d, %s)";
inline constexpr const char* SetEventMask = " Error setting EventMask (%d), %s";
inline constexpr const char* ClearBuffers = "Error clearing buffers (%d), %s";
inline constexpr const char* SetTimeouts = "Error setting timeouts (%d), %s";
inline constexpr const char* InitBuffers = "Error initializing buffers (%d), %s";
inline constexpr const char* CommFunction = "Error calling comm function (%d), %s";
inline constexpr const char* ReadProperties = "Error reading port properties (%d), %s";
inline constexpr const char* WriteDcb = "Error writing dcb (%d), %s";
inline constexpr const char* ModemState = "Error reading modem state (%d), %s";
inline constexpr const char* DtrHandshake = "DTR line updates not allowed when flowcontrol is set to Handshake.";
inline constexpr const char* RtsHandshake =
    "RTS line updates not allowed when flowcontrol is set to Handshake or Toggle.";
inline constexpr const char* DefaultParameters = "Error reading default port parameters.";
// DoRxChar raises this only when the status read fails for a reason other than EIO.
inline constexpr const char* Statistics = "Error retrieving statistics (%d), %s";
inline constexpr const char* ReadError = "Read error (%d), %s";
inline constexpr const char* WriteError = "Write error (%d), %s";
// WriteBuf raises this when the write thread's queue had no room for the whole block within
// WriteTimeout. In that case none of the block was queued.
inline constexpr const char* OutputFull = "Output buffer is full. Please check comm status.";
// The thread library's own message, for a Close that would wait for the thread it
// runs for.
inline constexpr const char* WaitForOwnThread = "Cannot call WaitFor on own thread";

} // namespace CommMessage

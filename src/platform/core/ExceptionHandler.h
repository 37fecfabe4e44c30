#pragma once

#include "Object.h"

#include <exception>
#include <functional>

// The application's central exception handler: where exceptions go that no caller
// can take (event handlers run for a port's threads, OnOpen, OnError). The program
// shows them in a message box; tests record them.
namespace platform {

using ExceptionHandler = std::function<void(TObject* Sender, std::exception_ptr Error)>;

// Replaces the handler and returns the one it replaces. An empty handler restores the
// default, which writes the message to standard error.
ExceptionHandler SetExceptionHandler(ExceptionHandler Handler);

// Passes the exception being handled (call it inside a catch block) to the handler.
void HandleException(TObject* Sender);

} // namespace platform

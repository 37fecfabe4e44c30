/*
 * Holds the process-wide exception handler in one lazily made slot guarded by a mutex.
 * HandleException copies the handler under the lock and calls it outside the lock, so a handler
 * may itself call SetExceptionHandler without deadlock. The default handler writes the sender's
 * class name and the message to standard error.
 */
#include "ExceptionHandler.h"

#include "Exceptions.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

void WriteToStandardError(TObject* Sender, std::exception_ptr Error)
{
    const std::string sender = Sender ? Sender->ClassName() + ": " : std::string();
    std::fprintf(stderr, "%s%s\n", sender.c_str(), ExceptionMessage(Error).c_str());
}

struct HandlerSlot {
    std::mutex Mutex;
    ExceptionHandler Handler = WriteToStandardError;
};

HandlerSlot& Slot()
{
    static HandlerSlot slot;
    return slot;
}

} // namespace

ExceptionHandler SetExceptionHandler(ExceptionHandler Handler)
{
    auto& slot = Slot();
    std::lock_guard lock(slot.Mutex);
    ExceptionHandler previous = std::move(slot.Handler);
    slot.Handler = Handler ? std::move(Handler) : WriteToStandardError;
    return previous;
}

void HandleException(TObject* Sender)
{
    // Outside a catch block this is null, and the default prints only the sender's prefix with an
    // empty message.
    const std::exception_ptr error = std::current_exception();
    ExceptionHandler handler;
    {
        auto& slot = Slot();
        std::lock_guard lock(slot.Mutex);
        handler = slot.Handler;
    }
    try {
        handler(Sender, error);
    } catch (...) {
        // The last resort must not throw back into the engine's threads.
        WriteToStandardError(Sender, std::current_exception());
    }
}

} // namespace platform

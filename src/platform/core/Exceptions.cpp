/*
 * Rethrows the exception to read its what(); non-standard exceptions give a fixed text, and a null
 * pointer an empty string.
 */
#include "Exceptions.h"

std::string ExceptionMessage(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
    return {};
}

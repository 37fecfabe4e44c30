#pragma once

#include "platform/core/Exceptions.h"

// The serial engine's exception: a message and nothing else.
class EVaCommError : public Exception {
public:
    using Exception::Exception;
};

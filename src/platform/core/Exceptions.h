#pragma once

#include <exception>
#include <string>

// The run-time library's exception classes, each carrying a fixed message.
class Exception : public std::exception {
public:
    explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
};

class ERangeError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidPointer : public Exception {
public:
    using Exception::Exception;
};

class EInOutError : public Exception {
public:
    EInOutError(std::string Message, int ErrorCode) : Exception(std::move(Message)), FErrorCode(ErrorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

class EThread : public Exception {
public:
    using Exception::Exception;
};

// The text of whatever exception is being handled, for handlers that only show it.
std::string ExceptionMessage(const std::exception_ptr& error);

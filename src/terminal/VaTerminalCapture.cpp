#include "VaTerminal.h"

#include "platform/core/ExceptionHandler.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SystemError.h"

#include <QMetaObject>

namespace {

EInOutError CaptureError(const char* Action, const std::string& Path, int Code)
{
    return EInOutError(std::string("Cannot ") + Action + " capture file \"" + Path + "\": " + SysErrorMessage(Code), Code);
}

EInOutError LeftBehindError(std::size_t Count, const std::string& Path)
{
    return EInOutError(std::to_string(Count) + " bytes were not written to capture file \"" + Path +
                           "\": its reader fell behind",
                       EAGAIN);
}

} // namespace

void TVaTerminal::SetCapture(bool Value)
{
    if (HasState(csDesigning)) {
        FCapture = Value;
        return;
    }
    if (Value == FCapture)
        return;
    FCaptureFailed = false;
    FCaptureOpenError = 0;
    if (Value) {
        // Reported by the first block, not here: a stored form turns capture on before
        // it has read the name.
        FCaptureOpenError = FFileCapt.Open(FCaptureFile, FCaptureAppend);
    } else {
        CloseCapture();
    }
    FCapture = Value;
}

void TVaTerminal::SetCaptureFile(const std::string& Value)
{
    if (HasState(csDesigning)) {
        FCaptureFile = Value;
        return;
    }
    if (Value == FCaptureFile)
        return;
    if (FCapture) {
        CloseCapture();
        FCaptureOpenError = 0;
        if (const int error = FFileCapt.Open(Value, FCaptureAppend)) {
            // This exception is the report: the blocks that follow are not written, silently.
            FCaptureFailed = true;
            throw CaptureError("open", Value, error);
        }
        FCaptureFailed = false;
    }
    FCaptureFile = Value;
}

std::int64_t TVaTerminal::CapturedBytes() const noexcept
{
    return FCapture && !FCaptureFailed && FFileCapt.IsOpen() ? FFileCapt.Written() : -1;
}

void TVaTerminal::CaptureData(PVaData Data, int Count)
{
    if (FCaptureFailed || Count <= 0)
        return;
    // A capture that cannot be written must not hide the block: the fault is reported
    // once, and the block goes on to the report and the screen.
    if (!FFileCapt.IsOpen())
        CaptureFailed("open", FCaptureOpenError);
    else if (const int error = FFileCapt.Write(Data, static_cast<std::size_t>(Count)))
        CaptureFailed("write", error);
}

void TVaTerminal::CaptureFailed(const char* Action, int Error)
{
    FCaptureFailed = true;
    ReportCaptureFaultLater(std::make_exception_ptr(CaptureError(Action, FCaptureFile, Error)));
}

void TVaTerminal::CloseCapture()
{
    // Still under the old file's name: the report names the file that lost the bytes.
    if (const std::size_t lost = FFileCapt.Close())
        ReportCaptureFaultLater(std::make_exception_ptr(LeftBehindError(lost, FCaptureFile)));
}

void TVaTerminal::ReportCaptureFaultLater(const std::exception_ptr& Fault)
{
    // Reported from the event loop once the block has been handled: a message box
    // opened in the data path would hold up the port until it is closed.
    QMetaObject::invokeMethod(Widget(), [this, Fault] { ReportCaptureFault(Fault); }, Qt::QueuedConnection);
}

void TVaTerminal::ReportCaptureFault(const std::exception_ptr& Fault)
{
    try {
        std::rethrow_exception(Fault);
    } catch (...) {
        platform::HandleException(this);
    }
}

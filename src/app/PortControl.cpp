#include "PortControl.h"

#include "OpenFailure.h"
#include "PortKeeper.h"
#include "comm/VaComm.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SystemError.h"
#include "platform/gui/Application.h"

#include <exception>
#include <iostream>

bool PortControl::Open()
{
    try {
        FPort.Open();
        return true;
    } catch (...) {
        // The reason goes into the box's details, and to standard error for a program
        // started from a terminal or a script.
        const int error = GetLastError();
        const std::string port = FPort.GetDevicePath();
        const std::string reason = ExceptionMessage(std::current_exception());
        ReportOpenFailure(std::cerr, port, reason, error);
        Application->MessageBox("Could not open COM-Port", "Error", MB_OK, OpenFailureDetail(port, reason, error));
        return false;
    }
}

void PortControl::Close()
{
    FKeeper.StopReconnecting();
    if (FPort.Active())
        FPort.Close();
}

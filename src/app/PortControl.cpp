#include "PortControl.h"

#include "OpenFailure.h"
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
        // The box only says that it failed; the reason goes to standard error.
        const int error = GetLastError();
        ReportOpenFailure(std::cerr, FPort.GetDevicePath(), ExceptionMessage(std::current_exception()), error);
        Application->MessageBox("Could not open COM-Port", "Error", MB_OK);
        return false;
    }
}

void PortControl::Close()
{
    if (FPort.Active())
        FPort.Close();
}

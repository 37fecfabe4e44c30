#include "OpenFailure.h"

#include "platform/serial/DeviceNamespace.h"

#include <cerrno>

void ReportOpenFailure(std::ostream& Out, const std::string& PortName, const std::string& Reason, int ErrorCode)
{
    Out << "talmorin-terminal: could not open " << PortName;
    if (const auto device = serial::ResolveDeviceName(PortName); device && device->string() != PortName)
        Out << " (" << device->string() << ")";
    Out << ": " << Reason << '\n';
    if (ErrorCode == EACCES)
        Out << "talmorin-terminal: serial devices belong to the group dialout; join it with "
               "\"sudo usermod -aG dialout $USER\" and log in again.\n";
    Out.flush();
}

#pragma once

#include <ostream>
#include <string>

// The message box after a failed open keeps its fixed text; the reason goes to
// standard error so that it is not lost: the port's name, what the name stands for,
// and the exception's message. A refusal for want of permission (EACCES) adds how to
// get access: the device's group only when that group may read and write it, the
// links directory when that could not be read. A name refused for a links directory
// others may change adds how to make it the user's own. Names and paths are printed
// as PrintableText makes them.
void ReportOpenFailure(std::ostream& Out, const std::string& PortName, const std::string& Reason, int ErrorCode);

#pragma once

#include <ostream>
#include <string>
#include <vector>

// Why an open failed, in lines for the user: the port's name, what the name stands
// for, and the exception's message. A refusal for want of permission (EACCES) adds
// how to get access: the device's group only when that group may read and write it,
// the links directory when that could not be read. A name refused for a links
// directory others may change adds how to make it the user's own. Names and paths
// are written as PrintableText makes them.
std::vector<std::string> OpenFailureLines(const std::string& PortName, const std::string& Reason, int ErrorCode);

// The lines on standard error, each after "talmorin-terminal: ", so that the reason
// is not lost when nobody opens the box's details.
void ReportOpenFailure(std::ostream& Out, const std::string& PortName, const std::string& Reason, int ErrorCode);

// The lines as the detail text of the "Could not open COM-Port" box.
std::string OpenFailureDetail(const std::string& PortName, const std::string& Reason, int ErrorCode);

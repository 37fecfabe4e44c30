#pragma once

#include <string>

class TVaComm;

// The port as a session file names it. "COM7 (/dev/pts/3)": the port's name and the
// device it has open or, while it is closed, the one the name stands for now; the name
// alone when it is that path itself or stands for nothing.
std::string PortNameText(const TVaComm& Port);

// "38400 8N1, flow none": a user rate by its number; the flow control by the lines or
// the protocol it uses ("RTS/CTS", "DTR/DSR", "Xon/Xoff", and the dialog's "DTR/RTS"
// for raised lines), joined by "+" when there are several.
std::string LineSettingsText(const TVaComm& Port);

#pragma once

#include "views/RefreshLimit.h"

#include <cstdint>
#include <string>

class TForm;
class TVaTerminal;

// The window title with the capture file's name and growing size added while capture
// is on: "Talmorin Terminal - capturing to "nmea.log": 1234 bytes".
std::string CaptureCaption(const std::string& Caption, bool Capture, const std::string& File, std::int64_t Size);

// Keeps a form's title up to the terminal's capture. Arriving blocks refresh it at
// most four times a second, and no timer runs while nothing arrives.
class CaptureStatus {
public:
    CaptureStatus(TForm& Form, const TVaTerminal& Terminal);
    CaptureStatus(const CaptureStatus&) = delete;
    CaptureStatus& operator=(const CaptureStatus&) = delete;

    // A block has arrived: the title shows it within a quarter of a second.
    void DataArrived();
    // Shows the present state at once.
    void Refresh();
    // Whether a refresh is being held back; never while nothing arrives.
    bool Holding() const { return FRefreshes.Holding(); }

private:
    TForm& FForm;
    const TVaTerminal& FTerminal;
    std::string FCaption;
    RefreshLimit FRefreshes;
};

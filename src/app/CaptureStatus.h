#pragma once

#include <QTimer>

#include <cstdint>
#include <string>

class TForm;
class TVaTerminal;

// The window title with the capture file's name and the bytes written to it added
// while capture is on: "Talmorin Terminal - capturing to "nmea.log": 1234 bytes".
std::string CaptureCaption(const std::string& Caption, bool Capture, const std::string& File, std::int64_t Written);

// Keeps a form's title up to the terminal's capture, after a note on the port when
// there is one, and before the session file while one is recorded: "Talmorin Terminal
// - COM33 — device gone - capturing to ... - recording to "session.log"". Arriving
// blocks refresh it at most four times a second, and so do the bytes a capture pipe's
// reader still takes after they stop; otherwise no timer runs.
class CaptureStatus {
public:
    CaptureStatus(TForm& Form, const TVaTerminal& Terminal);
    CaptureStatus(const CaptureStatus&) = delete;
    CaptureStatus& operator=(const CaptureStatus&) = delete;

    // A block has arrived: the title shows it within a quarter of a second.
    void DataArrived();
    // Shows the present state at once.
    void Refresh();
    // The port's state where the title shows it ("COM33 — device gone"); empty for none.
    void SetPortNote(std::string Note);
    // The session file being recorded into; empty for none.
    void SetRecordingFile(std::string File);
    // Whether a refresh is being held back; never while nothing arrives or waits.
    bool Holding() const { return FTimer.isActive(); }

private:
    TForm& FForm;
    const TVaTerminal& FTerminal;
    std::string FCaption;
    std::string FPortNote;
    std::string FRecordingFile;
    QTimer FTimer;
    bool FPending = false;
    // The last refresh showed bytes still waiting for a pipe's reader.
    bool FShownWaiting = false;
};

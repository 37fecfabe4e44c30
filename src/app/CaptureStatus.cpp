/*
 * Keeps a form's title showing capture progress while limiting how often it is rebuilt.
 * DataArrived refreshes at once when the single-shot timer is idle, then starts a 250 ms timer;
 * arrivals while it runs only set FPending. On expiry the title is refreshed again if something
 * was held back or the last refresh showed bytes still waiting for a pipe's reader, and that
 * refresh restarts the timer; otherwise the timer stays stopped. Refresh builds the title from the
 * original caption, the port note, the capture text and the recording file.
 */
#include "CaptureStatus.h"

#include "platform/gui/Forms.h"
#include "terminal/VaTerminal.h"

#include <utility>

namespace {

constexpr int RefreshMilliseconds = 250;

} // namespace

// A negative Written marks a failed capture. For example, Caption "T", File "a.log" and Written 12
// give: T - capturing to "a.log": 12 bytes.
std::string CaptureCaption(const std::string& Caption, bool Capture, const std::string& File, std::int64_t Written)
{
    if (!Capture)
        return Caption;
    if (Written < 0)
        return Caption + " - capture to \"" + File + "\" failed";
    return Caption + " - capturing to \"" + File + "\": " + std::to_string(Written) + " bytes";
}

CaptureStatus::CaptureStatus(TForm& Form, const TVaTerminal& Terminal)
    : FForm(Form), FTerminal(Terminal), FCaption(Form.Caption())
{
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        // Blocks came since the last refresh, or a pipe's reader was still taking them
        // then: show the count now, and hold the next refresh back again.
        if (std::exchange(FPending, false) || FShownWaiting)
            DataArrived();
    });
}

void CaptureStatus::DataArrived()
{
    // With capture off, neither a refresh nor the timer starts, so the ticking ends along with the
    // capture.
    if (!FTerminal.Capture())
        return;
    if (FTimer.isActive()) {
        FPending = true;
        return;
    }
    Refresh();
    FTimer.start(RefreshMilliseconds);
}

void CaptureStatus::Refresh()
{
    // This is remembered so that the timer's expiry refreshes once more without new blocks, until
    // the pipe's reader has taken everything.
    FShownWaiting = FTerminal.CaptureWaiting() > 0;
    const std::string caption = FPortNote.empty() ? FCaption : FCaption + " - " + FPortNote;
    const std::string captured =
        CaptureCaption(caption, FTerminal.Capture(), FTerminal.CaptureFile(), FTerminal.CapturedBytes());
    FForm.SetCaption(FRecordingFile.empty() ? captured : captured + " - recording to \"" + FRecordingFile + "\"");
}

void CaptureStatus::SetPortNote(std::string Note)
{
    FPortNote = std::move(Note);
    Refresh();
}

void CaptureStatus::SetRecordingFile(std::string File)
{
    FRecordingFile = std::move(File);
    Refresh();
}

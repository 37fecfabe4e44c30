#pragma once

#include "TalkerLine.h"

#include <memory>

namespace talker {

// A new pseudo-terminal: the talker keeps the master, the terminal program opens the
// slave (by the COM name that stands for it).
//
// What Linux does with bytes nobody reads, and how the talker copes:
// - Written to the master, bytes wait in the slave's input queue whether or not the
//   slave is open: about 20 KiB of them, which a program opening the slave later
//   receives in one burst. A real GPS's bytes are simply lost when nobody listens.
// - The master reports POLLHUP (and reads fail with EIO) while no descriptor of the
//   slave is open, but only once the slave has been opened and closed again; a slave
//   never opened looks open.
// So the talker holds no slave descriptor (one would hide the far end's comings and
// goings, and a queue it does not drain would still fill): it opens and closes the
// slave once at the start, so that "nobody there" shows as POLLHUP from the first,
// and does not write while POLLHUP stands. When the far end closes, what it left
// unread is dropped, so that the next one to open starts clean, as on a real port.
// A far end that is open but does not read fills the queue; then writes fail with
// EAGAIN and those bytes are dropped, as a real line would lose them.
// The talker takes no lock on the slave: the terminal program opens it exclusively.
class PseudoTerminalLine : public TalkerLine {
public:
    // Throws std::system_error when no pseudo-terminal can be had.
    explicit PseudoTerminalLine(unsigned Baud);
    ~PseudoTerminalLine() override;
    PseudoTerminalLine(const PseudoTerminalLine&) = delete;
    PseudoTerminalLine& operator=(const PseudoTerminalLine&) = delete;

    int Fd() const override { return FMaster; }
    const std::filesystem::path& DevicePath() const override { return FSlavePath; }
    // Also drops what a far end that has just closed left unread.
    bool FarEndOpen() override;

private:
    void DropUnread();

    int FMaster = -1;
    std::filesystem::path FSlavePath;
    bool FWasOpen = false;
};

} // namespace talker

#pragma once

#include "platform/gui/Graphics.h"

#include <QTimer>

#include <string>
#include <string_view>
#include <vector>

class TVaTerminal;

// Shows the lines the user sends in the terminal pane: each on a line of its own,
// after a "> " mark, in SentColor. A received line that is half shown is not cut in
// two: a sent line waits until the received text has reached a line's start, at most
// HoldLimit milliseconds (half a second), and then starts a new line of its own. The
// capture file never sees them: they go through the pane's text engine, not its data
// path.
class SentLineEcho {
public:
    static constexpr TColor SentColor = 0xFFFF00;   // cyan

    explicit SentLineEcho(TVaTerminal& Terminal);
    SentLineEcho(const SentLineEcho&) = delete;
    SentLineEcho& operator=(const SentLineEcho&) = delete;

    // Line went out (without its CR LF).
    void Sent(std::string_view Line);
    // A received block is on its way to the pane: a held line may go once it is shown.
    void DataReceived();
    bool Holding() const { return !FHeld.empty(); }
    int HoldLimit() const { return FHoldLimit.interval(); }
    void SetHoldLimit(int Milliseconds) { FHoldLimit.setInterval(Milliseconds); }

private:
    bool AtLineStart() const;
    // Shows the held lines; Break starts a new line first when the pane is mid-line.
    void ShowHeld(bool Break);

    TVaTerminal& FTerminal;
    std::vector<std::string> FHeld;
    QTimer FAfterBlock;   // runs once the block being received is shown
    QTimer FHoldLimit;
};

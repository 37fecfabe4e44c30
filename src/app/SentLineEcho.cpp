/*
 * Holds sent lines in FHeld until the pane's caret is at column 0, then writes them with ShowHeld.
 * Two single-shot timers bound the wait: one fires after each received block, the other is a hard
 * limit.
 */
#include "SentLineEcho.h"

#include "platform/core/ExceptionHandler.h"
#include "terminal/VaTerminal.h"

namespace {

// Timers run from the event loop, which no exception may reach.
template <typename Work>
void Guarded(TVaTerminal& Terminal, Work Run)
{
    try {
        Run();
    } catch (...) {
        platform::HandleException(&Terminal);
    }
}

} // namespace

SentLineEcho::SentLineEcho(TVaTerminal& Terminal) : FTerminal(Terminal)
{
    FAfterBlock.setSingleShot(true);
    FAfterBlock.setInterval(0);
    QObject::connect(&FAfterBlock, &QTimer::timeout, &FAfterBlock, [this] {
        Guarded(FTerminal, [this] {
            // Still mid-line after the block, so it keeps waiting for the next block or the limit.
            if (AtLineStart())
                ShowHeld(false);
        });
    });
    FHoldLimit.setSingleShot(true);
    FHoldLimit.setInterval(500);
    QObject::connect(&FHoldLimit, &QTimer::timeout, &FHoldLimit, [this] { Guarded(FTerminal, [this] { ShowHeld(true); }); });
}

bool SentLineEcho::AtLineStart() const
{
    return FTerminal.CaretX() == 0;
}

void SentLineEcho::Sent(std::string_view Line)
{
    FHeld.emplace_back(Line);
    // At a line's start the line shows at once. Otherwise FHoldLimit starts only if it is idle, so
    // later lines share the first held line's deadline.
    if (AtLineStart())
        ShowHeld(false);
    else if (!FHoldLimit.isActive())
        FHoldLimit.start();
}

void SentLineEcho::DataReceived()
{
    if (Holding() && !FAfterBlock.isActive())
        FAfterBlock.start();
}

void SentLineEcho::ShowHeld(bool Break)
{
    FHoldLimit.stop();
    FAfterBlock.stop();
    // Held "A" and "B" shown mid-line after the limit give "\r\n> A\r\n> B\r\n".
    std::string text = Break && !AtLineStart() ? "\r\n" : "";
    for (const std::string& line : FHeld)
        text += "> " + line + "\r\n";
    FHeld.clear();
    FTerminal.AddControlBytes(text, SentColor, FTerminal.Color());
}

/*
 * Joins the NMEA parts of the main window: received blocks go to the monitor, which reports each
 * sentence to the marks, and the echo learns of each block; the send window's lines go through
 * Send to the terminal and, once written, to the echo. The two windows are made once, kept in
 * QPointers, and shown again on later calls.
 */
#include "NmeaTools.h"

#include "platform/gui/Forms.h"
#include "terminal/VaTerminal.h"

#include <QLineEdit>

#include <chrono>

namespace {

constexpr int Gap = 8;

void Present(QWidget& Window)
{
    Window.show();
    Window.raise();
    Window.activateWindow();
}

} // namespace

NmeaTools::NmeaTools(TForm& Form, TVaTerminal& Terminal)
    : FForm(Form), FTerminal(Terminal), FEcho(Terminal), FMarks(Terminal), FHistory(views::SendHistory::DefaultFile())
{
    // Each sentence the monitor finds goes straight to the marks.
    FMonitor.OnSentence = [this](const nmea::Sentence& Item) { FMarks.SentenceFound(Item); };
}

NmeaTools::~NmeaTools()
{
    // They read the monitor and the history, which go with this.
    delete FMonitorWindow.data();
    delete FSendWindow.data();
}

void NmeaTools::DataReceived(PVaData Data, int Count)
{
    // The marks get the stream offset before Feed moves it, so it is where this block starts; a
    // block of zero bytes is still reported but not fed.
    FMarks.BlockArrives(Count, FMonitor.Stream().Offset());
    if (Count > 0)
        FMonitor.Feed(reinterpret_cast<const std::uint8_t*>(Data), static_cast<std::size_t>(Count),
                      std::chrono::steady_clock::now());
    FEcho.DataReceived();
}

void NmeaTools::ShowMonitor()
{
    if (!FMonitorWindow) {
        QWidget* main = FForm.Widget();
        FMonitorWindow = new views::SentenceMonitorWindow(FMonitor, main);
        // The monitor opens Gap pixels right of the main window's frame.
        FMonitorWindow->move(main->frameGeometry().topRight() + QPoint(Gap, 0));
    }
    Present(*FMonitorWindow);
}

void NmeaTools::ShowSendField()
{
    if (!FSendWindow) {
        QWidget* main = FForm.Widget();
        FSendWindow = new views::SendSentenceWindow(FHistory, main);
        FSendWindow->OnSend = [this](const std::string& Bytes) { return Send(Bytes); };
        // The send window takes the main window's width and sits Gap pixels below its frame.
        FSendWindow->resize(main->width(), FSendWindow->height());
        FSendWindow->move(main->frameGeometry().bottomLeft() + QPoint(0, Gap));
    }
    Present(*FSendWindow);
    FSendWindow->Field()->setFocus();
}

bool NmeaTools::Send(const std::string& Bytes)
{
    if (!FTerminal.WriteText(Bytes))
        return false;
    // Only a write that succeeded is echoed, without the last two bytes of what was sent.
    FEcho.Sent(std::string_view(Bytes).substr(0, Bytes.size() - 2));
    return true;
}

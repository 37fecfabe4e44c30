#pragma once

#include "SentLineEcho.h"
#include "SentenceMarks.h"
#include "comm/VaCommTypes.h"
#include "nmea/Monitor.h"
#include "views/SendHistory.h"
#include "views/SendSentenceWindow.h"
#include "views/SentenceMonitorWindow.h"

#include <QPointer>

#include <string>

class TForm;
class TVaTerminal;

// The main window's NMEA tools: a sentence monitor that reads every received block
// once, the marks on the faulty sentences in the pane, the "NMEA sentences" window
// that shows what it found, and the "Send NMEA" field, whose lines go to the port as
// one write each and show in the pane as sent.
// Both windows are made when first asked for, beside the main window.
class NmeaTools {
public:
    NmeaTools(TForm& Form, TVaTerminal& Terminal);
    ~NmeaTools();
    NmeaTools(const NmeaTools&) = delete;
    NmeaTools& operator=(const NmeaTools&) = delete;

    // A received block, before the pane shows it.
    void DataReceived(PVaData Data, int Count);

    void ShowMonitor();
    void ShowSendField();

    nmea::Monitor& Monitor() noexcept { return FMonitor; }
    SentLineEcho& Echo() noexcept { return FEcho; }
    SentenceMarks& Marks() noexcept { return FMarks; }
    views::SentenceMonitorWindow* MonitorWindow() const noexcept { return FMonitorWindow; }
    views::SendSentenceWindow* SendWindow() const noexcept { return FSendWindow; }

private:
    bool Send(const std::string& Bytes);

    TForm& FForm;
    TVaTerminal& FTerminal;
    nmea::Monitor FMonitor;
    SentLineEcho FEcho;
    SentenceMarks FMarks;
    views::SendHistory FHistory;
    // Children of the main window, which may go first when it is closed for good.
    QPointer<views::SentenceMonitorWindow> FMonitorWindow;
    QPointer<views::SendSentenceWindow> FSendWindow;
};

// Takes the picture of the line panel for the README: the panel on the simulated
// device (real modem lines, which a pseudo-terminal lacks) with CTS, DSR and DCD on,
// DTR raised by hand, some traffic, a framing error and a break. Usage: line_panel_shot FILE
#include "app/GraphicControlView.h"
#include "comm/VaLinePanel.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/serial/SerialConstants.h"

#include "../comm/CommTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <functional>
#include <iostream>

namespace {

bool RunUntil(const std::function<bool()>& Condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!Condition()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: line_panel_shot FILE\n";
        return 2;
    }
    TApplication application(argc, argv);
    application.Initialize();
    auto device = serial::SimulatedPort::Create();
    testing_support::SimulatedComm port(device);
    port.SetMonitorEvents({ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceTxEmpty});
    TForm window(nullptr);
    window.SetCaption("Line panel");
    window.SetClientSize(153, 116);
    window.SetColor(clBtnFace);
    auto* view = new GraphicControlView(&window);
    view->SetParent(&window);
    view->SetBounds(8, 8, 137, 100);
    TVaLinePanel panel(nullptr);
    view->SetControl(&panel);
    panel.SetComm(&port);
    testing_support::RecordingClient reader; // the port reads only for a client
    port.InsertClient(&reader.Link);
    window.Show();

    port.Open();
    device->SetModemStatus(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON);
    panel.SwitchLine(TVaLinePart::Dtr);
    device->Receive(std::string(48213, 'x'));
    port.WriteText("$PMTK220,1000*1F\r\n");
    device->RaiseLineErrors(CE_FRAME);
    device->SignalEvents(EV_ERR | EV_BREAK);
    const bool shown = RunUntil([&] {
        const TVaLineState state = panel.State();
        return state.Dcd && state.Received == 48213 && state.Sent == 18 && state.FramingErrors == 1 &&
               state.Breaks == 1 &&
               !view->FramePending();
    });
    if (!shown) {
        std::cerr << "line_panel_shot: the panel did not settle\n";
        return 1;
    }
    if (!window.Widget()->grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "line_panel_shot: cannot write " << argv[1] << "\n";
        return 1;
    }
    port.Close();
    port.RemoveClient(&reader.Link);
    return 0;
}

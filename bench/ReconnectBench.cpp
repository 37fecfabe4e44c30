// What the port's reconnection costs the window. First "COM Select" opens COM7 linked
// to a TCP server that does not answer (its backlog is full), which takes 3 s: the
// pane is asked to repaint every 5 ms, and the longest gap between its paints while
// the open waits is noted (and apart, the time from the dialog's OK to the first). Then COM7 stands for a pseudo-terminal whose far side goes
// away: the program's CPU time over 10 s while its port waits for the device, beside
// 10 s with the port open on the idle device.
// Run it on the platform to be measured, e.g. under a virtual X server:
//   QT_QPA_PLATFORM=xcb xvfb-run build/test/bench/bench_reconnect
#include "app/Unit1.h"
#include "platform/gui/Application.h"
#include "platform/serial/DeviceNamespace.h"

#include "GuiUser.h"
#include "LoopbackSockets.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

double Milliseconds(Clock::duration Span)
{
    return std::chrono::duration<double, std::milli>(Span).count();
}

// Runs the program's own event loop for Span.
void RunFor(std::chrono::milliseconds Span)
{
    QEventLoop loop;
    QTimer::singleShot(Span, &loop, &QEventLoop::quit);
    loop.exec();
}

struct PaintGaps {
    double WaitMs = 0;
    // From the dialog's OK to the first paint: the dialog goes, the open starts.
    double FirstPaintMs = 0;
    // Between two paints, and from the last one to the end of the open.
    double LongestGapMs = 0;
    std::size_t Paints = 0;
};

PaintGaps MeasureConnect(TForm1& Form)
{
    TcpListener server("127.0.0.1", 0);
    TcpConnection filling = ConnectTo("127.0.0.1", server.Port());
    serial::LinkDevice("COM7", server.Url());
    std::vector<Clock::time_point> marks;
    bool opening = false;
    Application->ModalFormHook = [&](TForm&) {
        opening = true;
        marks.push_back(Clock::now());
        return mrCancel;
    };
    TVaTerminal& terminal = *Form.VaTerminal1;
    terminal.OnPainted = [&](const QRegion&) {
        if (opening)
            marks.push_back(Clock::now());
    };
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { terminal.Invalidate(); });
    ticks.start(5);
    UserClicks(Form.Button1);
    opening = false;
    marks.push_back(Clock::now());
    ticks.stop();
    terminal.OnPainted = nullptr;
    PaintGaps result;
    result.WaitMs = Milliseconds(marks.back() - marks.front());
    result.Paints = marks.size() - 2;
    result.FirstPaintMs = Milliseconds(marks[1] - marks[0]);
    for (std::size_t i = 2; i < marks.size(); ++i)
        result.LongestGapMs = std::max(result.LongestGapMs, Milliseconds(marks[i] - marks[i - 1]));
    return result;
}

// CPU % of the process over 10 s of its own event loop.
double CpuPercentOverTenSeconds()
{
    const double before = ProcessCpuSeconds();
    const auto start = Clock::now();
    RunFor(std::chrono::seconds(10));
    return 100.0 * (ProcessCpuSeconds() - before) / (Milliseconds(Clock::now() - start) / 1000.0);
}

// CPU % of the process while its port is open on an idle device, and while it waits
// for the device after it has gone.
std::pair<double, double> MeasureIdleAndWaiting(TForm1& Form)
{
    PseudoTerminal far;
    serial::LinkDevice("COM7", far.SlavePath());
    Application->ModalFormHook = [](TForm&) { return mrCancel; };
    UserClicks(Form.Button1);
    if (!Form.VaComm1->Active())
        return {-1, -1};
    // Unfocused, as the peer bench measures an idle port: a focused pane blinks its caret.
    Form.Button1->Widget()->setFocus();
    RunFor(std::chrono::milliseconds(500));
    const double idle = CpuPercentOverTenSeconds();
    far.HangUp();
    for (int i = 0; i < 100 && Form.Keeper().CurrentState() != PortKeeper::State::Gone; ++i)
        RunFor(std::chrono::milliseconds(50));
    if (Form.Keeper().CurrentState() != PortKeeper::State::Gone)
        return {idle, -1};
    RunFor(std::chrono::milliseconds(500));
    return {idle, CpuPercentOverTenSeconds()};
}

} // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    application.Initialize();
    ScopedDeviceDirectory devices;
    Application->MessageBoxHook = [](const std::string&, const std::string&, unsigned) { return IDOK; };
    TForm1* form = nullptr;
    Application->CreateForm(form);
    form->Show();
    RunFor(std::chrono::milliseconds(200));
    const PaintGaps gaps = MeasureConnect(*form);
    const auto [idle, waiting] = MeasureIdleAndWaiting(*form);
    if (idle < 0 || waiting < 0) {
        std::fprintf(stderr, "bench_reconnect: the port did not open, or its device was never seen gone\n");
        return 1;
    }
    std::printf("{\"platform\": \"%s\", \"connect_wait_ms\": %.0f, \"paints\": %zu, \"first_paint_ms\": %.1f, "
                "\"paint_gap_max_ms\": %.1f, \"idle_open_cpu_pct\": %.2f, \"waiting_cpu_pct\": %.2f}\n",
                qPrintable(QGuiApplication::platformName()), gaps.WaitMs, gaps.Paints, gaps.FirstPaintMs,
                gaps.LongestGapMs, idle, waiting);
    form->Close();
    delete form;
    return 0;
}

// Received byte to drawn pixel: the program's main window on a pseudo-terminal linked
// as COM7, opened by "COM Select" and OK; a thread at the far side writes a marked
// line at random moments; the time runs from the write to the end of the first paint
// of the pane that shows the mark. Run it on the platform to be measured, e.g. under
// a virtual X server: QT_QPA_PLATFORM=xcb xvfb-run build/test/bench/bench_latency
#include "app/Unit1.h"
#include "platform/gui/Application.h"

#include "GuiUser.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

// Whether the picture the pane last drew holds Mark on one of its lowest lines.
bool Drawn(TVaTerminal& Terminal, const std::string& Mark)
{
    for (int y = 0; y < 3; ++y) {
        const TVaTerminalLine& line = Terminal.OldBuffer().GetLine(y);
        std::string row;
        for (const TVaTerminalChar& cell : line)
            row.push_back(cell.Ch);
        if (row.find(Mark) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    TApplication application(argc, argv);
    application.Initialize();
    ScopedDeviceDirectory devices;
    PseudoTerminal far;
    devices.Link("COM7", far.SlavePath());
    Application->ModalFormHook = [](TForm& Shown) -> TModalResult {
        if (auto* dialog = dynamic_cast<TVaConfigForm*>(&Shown))
            UserClicks(dialog->Button1);
        return mrNone;
    };
    TForm1* form = nullptr;
    Application->CreateForm(form);
    form->Show();
    UserClicks(form->Button1);
    if (!form->VaComm1->Active()) {
        std::fprintf(stderr, "bench_latency: the port did not open\n");
        return 1;
    }
    TVaTerminal& terminal = *form->VaTerminal1;

    std::mutex lock;
    std::string mark;
    Clock::time_point written;
    Clock::time_point received;
    std::vector<double> latencies;
    std::function<void()> finished = [] {};
    std::vector<double> handOvers;
    bool waiting = false;
    bool arrived = false;
    const auto previousHandler = terminal.OnDataReceived;
    terminal.OnDataReceived = [&](TObject* Sender, PVaData Data, int Count) {
        {
            std::lock_guard guard(lock);
            if (waiting && !arrived && std::string(static_cast<const char*>(Data), Count).find(mark) != std::string::npos) {
                received = Clock::now();
                arrived = true;
            }
        }
        if (previousHandler)
            previousHandler(Sender, Data, Count);
    };
    terminal.OnPainted = [&](const QRegion&) {
        const auto now = Clock::now();
        std::lock_guard guard(lock);
        if (waiting && Drawn(terminal, mark)) {
            latencies.push_back(std::chrono::duration<double, std::milli>(now - written).count());
            if (arrived)
                handOvers.push_back(std::chrono::duration<double, std::milli>(received - written).count());
            waiting = false;
            if (static_cast<int>(latencies.size()) >= samples)
                finished();
        }
    };

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::mt19937 random(1);
        for (int i = 0; i < samples && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 60));
            std::string line;
            {
                std::lock_guard guard(lock);
                mark = "$PMARK," + std::to_string(100000 + i);
                line = mark + "*00\r\n";
                written = Clock::now();
                waiting = true;
                arrived = false;
            }
            far.Send(line);
        }
    });
    // The program's own event loop, as the application runs it: a polling wait (as in
    // QTest::qWaitFor) would add its own sleeps to every hand-over and every frame.
    QEventLoop loop;
    QTimer deadline;
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(60000 + samples * 200);
    finished = [&] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); };
    loop.exec();
    stop = true;
    writer.join();
    form->Close();
    terminal.OnDataReceived = previousHandler;
    std::sort(latencies.begin(), latencies.end());
    std::sort(handOvers.begin(), handOvers.end());
    if (latencies.empty() || handOvers.empty()) {
        std::fprintf(stderr, "bench_latency: no mark was ever drawn\n");
        return 1;
    }
    auto at = [](const std::vector<double>& Sorted, double Q) {
        return Sorted[static_cast<std::size_t>(Q * static_cast<double>(Sorted.size() - 1))];
    };
    // The hand-over is the part spent before the terminal has the bytes: the driver,
    // the event thread and the trip to the main thread.
    std::printf("{\"platform\": \"%s\", \"samples\": %zu, \"median_ms\": %.2f, \"p90_ms\": %.2f, \"max_ms\": %.2f, "
                "\"handover_median_ms\": %.2f}\n",
                qPrintable(QGuiApplication::platformName()), latencies.size(), at(latencies, 0.5), at(latencies, 0.9),
                latencies.back(), at(handOvers, 0.5));
    delete form;
    return 0;
}

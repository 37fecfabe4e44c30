// Received byte to drawn pixel: the program's main window on a pseudo-terminal linked
// as COM7, opened by "COM Select" and OK; a thread at the far side writes a marked
// line at random moments; the time runs from the write to the end of the first paint
// of the pane that shows the mark. Then 10 MB flood in, with a click on "COM Select"
// every megabyte: how long until the button takes it, and until its dialog shows.
// Run it on the platform to be measured, e.g. under a virtual X server:
//   QT_QPA_PLATFORM=xcb xvfb-run build/test/bench/bench_latency [samples]
#include "app/Unit1.h"
#include "platform/gui/Application.h"

#include "GuiUser.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <mutex>
#include <optional>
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
        const TVaTerminalLine* line = Terminal.OldBuffer().StoredLine(y);
        if (!line)
            continue;
        std::string row;
        for (const TVaTerminalChar& cell : *line)
            row.push_back(cell.Ch);
        if (row.find(Mark) != std::string::npos)
            return true;
    }
    return false;
}

// Calls Released when a mouse button is released over the object it watches.
class ReleaseSpy : public QObject {
public:
    explicit ReleaseSpy(std::function<void()> Released) : FReleased(std::move(Released)) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::MouseButtonRelease)
            FReleased();
        return false;
    }

private:
    std::function<void()> FReleased;
};

} // namespace

int main(int argc, char** argv)
{
    const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    TApplication application(argc, argv);
    application.Initialize();
    ScopedDeviceDirectory devices;
    PseudoTerminal far;
    devices.Link("COM7", far.SlavePath());
    // A click on "COM Select" posted while data floods in: served when the button
    // takes the release, and done when its dialog shows (after the port has closed).
    std::mutex clickLock;
    std::optional<Clock::time_point> clickPosted;
    std::vector<double> clicks;
    std::vector<double> dialogs;
    const auto sinceClick = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - *clickPosted).count(); };
    Application->ModalFormHook = [&](TForm& Shown) -> TModalResult {
        {
            std::lock_guard guard(clickLock);
            if (clickPosted) {
                dialogs.push_back(sinceClick());
                clickPosted.reset();
            }
        }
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

    // 10 MB of NMEA as fast as the far side can write them, and every megabyte a click
    // on "COM Select" (which closes the port, shows the dialog, and OK opens it again).
    const std::string sentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    std::string megabyte;
    while (megabyte.size() < 1000000)
        megabyte += sentence;
    std::atomic<bool> flooded{false};
    QWidget* const comSelect = form->Button1->Widget();
    std::thread flood([&] {
        for (int i = 0; i < 10; ++i) {
            far.Send(megabyte);
            std::lock_guard guard(clickLock);
            if (clickPosted)
                continue;
            const QPointF centre(comSelect->width() / 2.0, comSelect->height() / 2.0);
            clickPosted = Clock::now();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(comSelect, new QMouseEvent(type, centre, comSelect->mapToGlobal(centre),
                                                                       Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                       Qt::NoModifier));
        }
        flooded = true;
    });
    ReleaseSpy served([&] {
        std::lock_guard guard(clickLock);
        if (clickPosted)
            clicks.push_back(sinceClick());
    });
    comSelect->installEventFilter(&served);
    QTimer floodDone;
    QObject::connect(&floodDone, &QTimer::timeout, &loop, [&] {
        std::lock_guard guard(clickLock);
        if (flooded && !clickPosted)
            loop.quit();
    });
    floodDone.start(50);
    deadline.start(120000);
    loop.exec();
    flood.join();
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
    std::sort(clicks.begin(), clicks.end());
    std::sort(dialogs.begin(), dialogs.end());
    std::printf("{\"platform\": \"%s\", \"samples\": %zu, \"median_ms\": %.2f, \"p90_ms\": %.2f, \"max_ms\": %.2f, "
                "\"handover_median_ms\": %.2f, \"clicks_in_flood\": %zu, \"click_max_ms\": %.2f, \"dialog_max_ms\": %.2f}\n",
                qPrintable(QGuiApplication::platformName()), latencies.size(), at(latencies, 0.5), at(latencies, 0.9),
                latencies.back(), at(handOvers, 0.5), clicks.size(), clicks.empty() ? -1.0 : clicks.back(),
                dialogs.empty() ? -1.0 : dialogs.back());
    delete form;
    return 0;
}

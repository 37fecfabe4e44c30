// Received byte to drawn pixel: the program's main window on a pseudo-terminal linked
// as COM7, opened by "COM Select" and OK. A thread at the far side writes marked
// lines; the time runs from the write that completes a mark to the end of the first
// paint of the pane that shows it. Two patterns: a line after a quiet spell, and
// marks inside a steady stream of 3,840 B/s in 100 writes a second. Then 10 MB flood
// in, with a click on "COM Select" every megabyte: how long until the button takes
// it, and until its dialog shows.
// Run it on the platform to be measured, e.g. under a virtual X server:
//   QT_QPA_PLATFORM=xcb xvfb-run build/test/bench/bench_latency [samples per pattern]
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
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

double Milliseconds(Clock::duration Span)
{
    return std::chrono::duration<double, std::milli>(Span).count();
}

// Whether the picture the pane last drew holds Mark on one of its rows.
bool Drawn(TVaTerminal& Terminal, const std::string& Mark)
{
    for (int y = 0; y < Terminal.Rows(); ++y) {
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

// The marks written and not yet drawn, in order, and the samples of those drawn: from
// the write to the paint, and from the write to the terminal's receipt.
class MarkTracker {
public:
    // Called just before the write that completes Mark.
    void Written(const std::string& Mark)
    {
        std::lock_guard guard(FLock);
        FPending.push_back({Mark, Clock::now(), std::nullopt});
    }

    void Received(const char* Data, int Count)
    {
        const auto now = Clock::now();
        std::lock_guard guard(FLock);
        // A mark may come split over two blocks.
        FTail.append(Data, static_cast<std::size_t>(Count));
        for (Pending& pending : FPending)
            if (!pending.Received && FTail.find(pending.Mark) != std::string::npos)
                pending.Received = now;
        FTail.erase(0, FTail.size() > 32 ? FTail.size() - 32 : 0);
    }

    // Returns the number of samples so far.
    std::size_t Painted(TVaTerminal& Terminal)
    {
        const auto now = Clock::now();
        std::lock_guard guard(FLock);
        while (!FPending.empty() && Drawn(Terminal, FPending.front().Mark)) {
            const Pending& drawn = FPending.front();
            FLatencies.push_back(Milliseconds(now - drawn.Written));
            if (drawn.Received)
                FHandOvers.push_back(Milliseconds(*drawn.Received - drawn.Written));
            FPending.pop_front();
        }
        return FLatencies.size();
    }

    // {"samples": .., "median_ms": .., ...}, or null when no mark was drawn.
    std::string Json()
    {
        std::lock_guard guard(FLock);
        if (FLatencies.empty() || FHandOvers.empty())
            return "null";
        std::sort(FLatencies.begin(), FLatencies.end());
        std::sort(FHandOvers.begin(), FHandOvers.end());
        char text[256];
        std::snprintf(text, sizeof text,
                      "{\"samples\": %zu, \"median_ms\": %.2f, \"p90_ms\": %.2f, \"max_ms\": %.2f, \"handover_median_ms\": %.2f}",
                      FLatencies.size(), At(FLatencies, 0.5), At(FLatencies, 0.9), FLatencies.back(), At(FHandOvers, 0.5));
        return text;
    }

private:
    struct Pending {
        std::string Mark;
        Clock::time_point Written;
        std::optional<Clock::time_point> Received;
    };

    static double At(const std::vector<double>& Sorted, double Q)
    {
        return Sorted[static_cast<std::size_t>(Q * static_cast<double>(Sorted.size() - 1))];
    }

    std::mutex FLock;
    std::deque<Pending> FPending;
    std::string FTail;
    std::vector<double> FLatencies;
    std::vector<double> FHandOvers;
};

std::string MarkLine(const std::string& Mark)
{
    return Mark + "*00\r\n";
}

// A marked line after each of Samples quiet spells of 100 to 300 ms: longer than the
// pane's frames and the port's gathering.
void WriteAfterQuietSpells(PseudoTerminal& Far, MarkTracker& Tracker, int Samples, const std::atomic<bool>& Stop)
{
    std::mt19937 random(1);
    for (int i = 0; i < Samples && !Stop; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 200));
        const std::string mark = "$PMARK," + std::to_string(100000 + i);
        Tracker.Written(mark);
        Far.Send(MarkLine(mark));
    }
}

// 3,840 B/s of NMEA in 100 writes a second, with a marked line after every 5 to 20
// sentences, until Samples marks are written or Stop is set.
void WriteStream(PseudoTerminal& Far, MarkTracker& Tracker, int Samples, const std::atomic<bool>& Stop)
{
    const std::string sentences[] = {
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
        "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n",
    };
    std::mt19937 random(2);
    std::string payload;
    std::vector<std::pair<std::size_t, std::string>> marks; // where each mark ends
    for (int i = 0; i < Samples; ++i) {
        for (int n = 5 + static_cast<int>(random() % 16); n > 0; --n)
            payload += sentences[random() % 3];
        const std::string mark = "$PMARK," + std::to_string(200000 + i);
        payload += MarkLine(mark);
        marks.emplace_back(payload.size() - 5, mark);
    }
    constexpr double bytesPerSecond = 3840;
    std::size_t sent = 0;
    std::size_t nextMark = 0;
    const auto start = Clock::now();
    for (auto tick = start; sent < payload.size() && !Stop;) {
        tick += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(tick);
        const auto due = std::min(payload.size(), static_cast<std::size_t>(bytesPerSecond * Milliseconds(Clock::now() - start) / 1000));
        if (due <= sent)
            continue;
        for (; nextMark < marks.size() && marks[nextMark].first <= due; ++nextMark)
            Tracker.Written(marks[nextMark].second);
        Far.Send(payload.substr(sent, due - sent));
        sent = due;
    }
}

// Runs Writer on a thread of its own and the program's event loop until Samples marks
// are drawn (or a deadline passes). A polling wait (as in QTest::qWaitFor) would add
// its own sleeps to every hand-over and every frame.
std::string MeasurePattern(TVaTerminal& Terminal, PseudoTerminal& Far, int Samples,
                           void (*Writer)(PseudoTerminal&, MarkTracker&, int, const std::atomic<bool>&))
{
    MarkTracker tracker;
    QEventLoop loop;
    const auto previousHandler = Terminal.OnDataReceived;
    Terminal.OnDataReceived = [&](TObject* Sender, PVaData Data, int Count) {
        tracker.Received(static_cast<const char*>(Data), Count);
        if (previousHandler)
            previousHandler(Sender, Data, Count);
    };
    Terminal.OnPainted = [&](const QRegion&) {
        if (static_cast<int>(tracker.Painted(Terminal)) >= Samples)
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    std::atomic<bool> stop{false};
    std::thread writer([&] { Writer(Far, tracker, Samples, stop); });
    QTimer deadline;
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(60000 + Samples * 400);
    loop.exec();
    stop = true;
    writer.join();
    Terminal.OnPainted = nullptr;
    Terminal.OnDataReceived = previousHandler;
    return tracker.Json();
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
    const auto sinceClick = [&] { return Milliseconds(Clock::now() - *clickPosted); };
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
    const std::string quiet = MeasurePattern(terminal, far, samples, WriteAfterQuietSpells);
    const std::string stream = MeasurePattern(terminal, far, samples, WriteStream);
    if (quiet == "null" || stream == "null") {
        std::fprintf(stderr, "bench_latency: no mark was ever drawn\n");
        return 1;
    }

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
    QEventLoop loop;
    QTimer floodDone;
    QObject::connect(&floodDone, &QTimer::timeout, &loop, [&] {
        std::lock_guard guard(clickLock);
        if (flooded && !clickPosted)
            loop.quit();
    });
    floodDone.start(50);
    QTimer deadline;
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(120000);
    loop.exec();
    flood.join();
    form->Close();
    std::sort(clicks.begin(), clicks.end());
    std::sort(dialogs.begin(), dialogs.end());
    // "quiet": a line after a quiet spell; "stream": marks inside the steady stream. The
    // hand-over is the part spent before the terminal has the bytes: the driver, the
    // event thread, the port's gathering and the trip to the main thread.
    std::printf("{\"platform\": \"%s\", \"quiet\": %s, \"stream\": %s, \"clicks_in_flood\": %zu, \"click_max_ms\": %.2f, "
                "\"dialog_max_ms\": %.2f}\n",
                qPrintable(QGuiApplication::platformName()), quiet.c_str(), stream.c_str(), clicks.size(),
                clicks.empty() ? -1.0 : clicks.back(), dialogs.empty() ? -1.0 : dialogs.back());
    delete form;
    return 0;
}

// The terminal with a 10,000-line history, as the main window keeps it: received
// bytes from HandleData to the drawn picture, with the window's event loop taking its
// frames as in the program, also with the main window's NMEA tools reading every block
// (and marking faulty sentences, or not) and below a held or paused view; the cost of
// a trickle of small blocks; a full repaint, a one-line shift, a search of the whole
// history, and the whole history selected and copied.
#include "app/NmeaTools.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "terminal/VaTerminal.h"
#include "terminal/VaTerminalEmulation.h"

#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

#include <sys/resource.h>

using namespace testing_support;

namespace {

std::string Recording()
{
    std::ifstream in(TALMORIN_SOURCE_DIR "/tests/data/nmea/ublox-zed-f9p-nmea.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string NmeaMegabyte()
{
    const std::string recording = Recording();
    std::string data;
    while (data.size() < (1u << 20))
        data += recording;
    data.resize(1u << 20);
    return data;
}

// The megabyte with one line in ten damaged: its checksum's last digit changed.
std::string DamagedNmeaMegabyte()
{
    std::string data = NmeaMegabyte();
    std::size_t line = 0;
    for (std::size_t end = data.find("\r\n"); end != std::string::npos; end = data.find("\r\n", end + 2)) {
        if (++line % 10 == 0 && end >= 3 && data[end - 3] == '*')
            data[end - 1] = data[end - 1] == '0' ? '1' : '0';
    }
    return data;
}

std::string RandomMegabyte()
{
    std::mt19937 random(7);
    std::string data(1u << 20, '\0');
    for (char& byte : data)
        byte = static_cast<char>(random() & 0xFF);
    return data;
}

// The main window's pane: 82 x 25 cells of the stored font and History lines of
// scroll-back, shown, with a TTY emulation.
struct Pane {
    explicit Pane(int History)
    {
        Form.SetClientSize(734, 365);
        Terminal = new TVaTerminal(&Form);
        Terminal->SetParent(&Form);
        Terminal->SetColumns(82);
        Terminal->SetScrollBackRows(History);
        TFont font;
        font.SetName("Terminal");
        font.SetHeight(-11);
        font.SetColor(clWhite);
        Terminal->SetFont(font);
        Tty = new TVaTTYEmulation(&Form);
        Terminal->SetEmulation(Tty);
        Form.Show();
        Settle();
    }

    void Settle()
    {
        while (Terminal->PaintPending())
            QTest::qWait(1);
        QApplication::processEvents();
    }

    TForm Form{nullptr};
    TVaTerminal* Terminal = nullptr;
    TVaTTYEmulation* Tty = nullptr;
};

// The resident memory's peak so far, in MB.
double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Args: the block size, the lines of history. Hold puts the view where it stays.
// With the NMEA tools, Marking switches their marks.
void Feed(benchmark::State& State, const std::string& Data, const std::function<void(TVaTerminal&)>& Hold = {},
          bool WithNmeaTools = false, bool Marking = true)
{
    Pane pane(static_cast<int>(State.range(1)));
    std::optional<NmeaTools> tools;
    if (WithNmeaTools) {
        tools.emplace(pane.Form, *pane.Terminal);
        tools->Marks().SetEnabled(Marking);
        pane.Terminal->OnDataReceived = [&tools](TObject*, PVaData Block, int Count) { tools->DataReceived(Block, Count); };
    }
    if (Hold) {
        pane.Terminal->HandleData(Data.data(), static_cast<int>(Data.size()));
        Hold(*pane.Terminal);
        pane.Settle();
    }
    const auto block = static_cast<std::size_t>(State.range(0));
    double cpu = 0;
    for (auto _ : State) {
        const double before = ProcessCpuSeconds();
        for (std::size_t at = 0; at < Data.size(); at += block) {
            pane.Terminal->HandleData(Data.data() + at, static_cast<int>(std::min(block, Data.size() - at)));
            QApplication::processEvents();
        }
        pane.Settle();
        cpu += ProcessCpuSeconds() - before;
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Data.size()));
    State.counters["cpu_s_per_MB"] = cpu / (static_cast<double>(State.iterations()) * static_cast<double>(Data.size()) / 1e6);
    State.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

void BM_NmeaToPicture(benchmark::State& State)
{
    Feed(State, NmeaMegabyte());
}

// As the main window takes them: the sentence monitor reads each block first.
void BM_NmeaToPictureWithMonitor(benchmark::State& State)
{
    Feed(State, NmeaMegabyte(), {}, true);
}

// One sentence in ten with a wrong checksum, marked red as it arrives (Arg 2: 1) or
// not (0).
void BM_DamagedNmeaMarked(benchmark::State& State)
{
    Feed(State, DamagedNmeaMegabyte(), {}, true, State.range(2) != 0);
}

void BM_RandomBytesToPicture(benchmark::State& State)
{
    Feed(State, RandomMegabyte());
}

// The view scrolled back 100 lines, held there while the data arrive below it.
void BM_NmeaBelowAHeldView(benchmark::State& State)
{
    Feed(State, NmeaMegabyte(), [](TVaTerminal& Terminal) {
        Terminal.SetAnchorView(true);
        Terminal.SetViewOffset(100);
    });
}

void BM_NmeaWhilePaused(benchmark::State& State)
{
    Feed(State, NmeaMegabyte(), [](TVaTerminal& Terminal) { Terminal.SetPaused(true); });
}

// A 38400-baud receiver: about 38 bytes every 10 ms, one second at a time.
void BM_TrickleCpu(benchmark::State& State)
{
    Pane pane(10000);
    const std::string data = NmeaMegabyte();
    std::size_t at = 0;
    double cpu = 0;
    double seconds = 0;
    for (auto _ : State) {
        QElapsedTimer clock;
        clock.start();
        const double before = ProcessCpuSeconds();
        for (int i = 0; i < 100; ++i) {
            pane.Terminal->HandleData(data.data() + at, 38);
            at = (at + 38) % (data.size() - 38);
            QTest::qWait(10);
        }
        cpu += ProcessCpuSeconds() - before;
        seconds += static_cast<double>(clock.elapsed()) / 1000.0;
    }
    State.counters["cpu_percent"] = 100.0 * cpu / seconds;
}

void BM_FullRepaint(benchmark::State& State)
{
    Pane pane(10000);
    const std::string data = NmeaMegabyte().substr(0, 4096);
    pane.Terminal->HandleData(data.data(), static_cast<int>(data.size()));
    for (auto _ : State)
        pane.Terminal->Paint();
}

// Arg: the lines of history; a new line must cost the same with any.
void BM_OneLineShift(benchmark::State& State)
{
    Pane pane(static_cast<int>(State.range(0)));
    const std::string data = NmeaMegabyte().substr(0, 4096);
    pane.Terminal->HandleData(data.data(), static_cast<int>(data.size()));
    pane.Settle();
    for (auto _ : State)
        pane.Terminal->InsertAndScrollF(1);
}

// The whole 10,000-line history selected and copied to the clipboard, as "Select all"
// and Ctrl+Shift+C do (the repaint that shows it is BM_FullRepaint's).
void BM_SelectAllAndCopy(benchmark::State& State)
{
    Pane pane(10000);
    const std::string data = NmeaMegabyte();
    pane.Terminal->HandleData(data.data(), static_cast<int>(data.size()));
    pane.Settle();
    for (auto _ : State) {
        pane.Terminal->ClearSelection();
        pane.Terminal->SelectAll();
        pane.Terminal->CopySelection();
    }
    State.counters["peak_rss_MB"] = PeakResidentMegabytes();
    State.counters["lines"] = static_cast<double>(pane.Terminal->SelectedText().count(u'\n') + 1);
    pane.Settle();
}

// Arg: 0 for a rare text (one line of the history), 1 for a common one (two lines in
// three); a search of the whole 10,000-line history, without case.
void BM_FindInHistory(benchmark::State& State)
{
    Pane pane(10000);
    const std::string nmea = NmeaMegabyte();
    const std::size_t middle = nmea.find('\n', nmea.size() / 2) + 1;
    const std::string data = nmea.substr(0, middle) + "$GPTXT,01,01,02,Rare Word*00\r\n" + nmea.substr(middle);
    pane.Terminal->HandleData(data.data(), static_cast<int>(data.size()));
    pane.Settle();
    const std::u16string text = State.range(0) == 0 ? u"rare word" : u"gsv";
    int matches = 0;
    for (auto _ : State)
        matches = pane.Terminal->Find(text, false);
    State.counters["matches"] = matches;
}

BENCHMARK(BM_NmeaToPicture)
    ->ArgNames({"block", "history"})
    ->Args({64, 10000})
    ->Args({4096, 250})
    ->Args({4096, 10000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NmeaToPictureWithMonitor)
    ->ArgNames({"block", "history"})
    ->Args({64, 10000})
    ->Args({4096, 10000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamagedNmeaMarked)
    ->ArgNames({"block", "history", "marking"})
    ->Args({4096, 10000, 0})
    ->Args({4096, 10000, 1})
    ->Args({64, 10000, 0})
    ->Args({64, 10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomBytesToPicture)->ArgNames({"block", "history"})->Args({4096, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NmeaBelowAHeldView)->ArgNames({"block", "history"})->Args({4096, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NmeaWhilePaused)->ArgNames({"block", "history"})->Args({4096, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrickleCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectAllAndCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLineShift)->ArgName("history")->Arg(250)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindInHistory)->ArgName("common")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

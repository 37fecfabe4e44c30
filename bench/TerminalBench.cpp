// The terminal: received bytes from HandleData to the drawn picture, with the window's
// event loop taking its frames as in the program, also with the main window's NMEA
// tools reading every block; the cost of a trickle of small blocks; a full repaint and
// a one-line shift.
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
#include <optional>
#include <random>
#include <sstream>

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

std::string RandomMegabyte()
{
    std::mt19937 random(7);
    std::string data(1u << 20, '\0');
    for (char& byte : data)
        byte = static_cast<char>(random() & 0xFF);
    return data;
}

// The main window's pane: 82 x 25 cells of the stored font, shown, with a TTY emulation.
struct Pane {
    Pane()
    {
        Form.SetClientSize(734, 365);
        Terminal = new TVaTerminal(&Form);
        Terminal->SetParent(&Form);
        Terminal->SetColumns(82);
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

void Feed(benchmark::State& State, const std::string& Data, bool WithNmeaTools = false)
{
    Pane pane;
    std::optional<NmeaTools> tools;
    if (WithNmeaTools) {
        tools.emplace(pane.Form, *pane.Terminal);
        pane.Terminal->OnDataReceived = [&tools](TObject*, PVaData Block, int Count) { tools->DataReceived(Block, Count); };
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
}

void BM_NmeaToPicture(benchmark::State& State)
{
    Feed(State, NmeaMegabyte());
}

// As the main window takes them: the sentence monitor reads each block first.
void BM_NmeaToPictureWithMonitor(benchmark::State& State)
{
    Feed(State, NmeaMegabyte(), true);
}

void BM_RandomBytesToPicture(benchmark::State& State)
{
    Feed(State, RandomMegabyte());
}

// A 38400-baud receiver: about 38 bytes every 10 ms, one second at a time.
void BM_TrickleCpu(benchmark::State& State)
{
    Pane pane;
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
    Pane pane;
    const std::string data = NmeaMegabyte().substr(0, 4096);
    pane.Terminal->HandleData(data.data(), static_cast<int>(data.size()));
    for (auto _ : State)
        pane.Terminal->Paint();
}

void BM_OneLineShift(benchmark::State& State)
{
    Pane pane;
    const std::string data = NmeaMegabyte().substr(0, 4096);
    pane.Terminal->HandleData(data.data(), static_cast<int>(data.size()));
    pane.Settle();
    for (auto _ : State)
        pane.Terminal->InsertAndScrollF(1);
}

BENCHMARK(BM_NmeaToPicture)->ArgName("block")->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NmeaToPictureWithMonitor)->ArgName("block")->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomBytesToPicture)->ArgName("block")->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrickleCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneLineShift)->Unit(benchmark::kMicrosecond);

} // namespace

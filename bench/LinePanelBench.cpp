// The line panel: what it costs for each block the port reads (the notice that
// refreshes its counts); a paint of the whole panel, and of the byte count alone,
// which is what a stream changes (at most ten paints a second).
#include "app/PainterCanvas.h"
#include "comm/VaLinePanel.h"
#include "platform/serial/SerialConstants.h"

#include "../tests/comm/CommTestSupport.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>


namespace {

struct OpenPanel {
    OpenPanel()
    {
        Panel.SetSize(137, 100);
        Panel.SetComm(&Port);
        Port.Open();
    }
    ~OpenPanel() { Port.Close(); }

    std::shared_ptr<serial::SimulatedPort> Device = serial::SimulatedPort::Create();
    testing_support::SimulatedComm Port{Device};
    TVaLinePanel Panel{nullptr};
};

void BM_NoticePerBlock(benchmark::State& State)
{
    OpenPanel open;
    for (auto _ : State)
        open.Panel.PortEvents(&open.Port, EV_RXCHAR);
}

void Paint(benchmark::State& State, const QRegion& Region)
{
    OpenPanel open;
    QImage image(137, 100, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter painter(&image);
        painter.setClipRegion(Region);
        painter.fillRect(Region.boundingRect(), Qt::lightGray);
        PainterCanvas canvas(painter, Region);
        open.Panel.Paint(canvas);
    }
}

void BM_PaintAll(benchmark::State& State)
{
    Paint(State, QRegion(0, 0, 137, 100));
}

void BM_PaintByteCount(benchmark::State& State)
{
    TVaLinePanel layout(nullptr);
    layout.SetSize(137, 100);
    const TVaRect count = layout.PartRect(TVaLinePart::Received);
    Paint(State, QRegion(count.Left, count.Top, count.Width(), count.Height()));
}

} // namespace

BENCHMARK(BM_NoticePerBlock)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PaintAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintByteCount)->Unit(benchmark::kMicrosecond);

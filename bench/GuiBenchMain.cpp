#include "platform/gui/Application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The benchmarks that draw run on Qt's offscreen platform, with the application object
// the controls need.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

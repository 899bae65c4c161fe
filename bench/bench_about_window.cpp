// One frame of the about window's falling characters: the drops drawn into the window's image
// and the touched cells painted on the window. Runs on the offscreen platform; set
// QT_SCALE_FACTOR=2 for a high-density screen.

#include "ui/application.h"
#include "ui/dialogs/about.h"

#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void BM_RainFrameWholeWindow(benchmark::State& state)
{
    TAboutBox box(QStringLiteral("Velquist"), QStringLiteral("1.3"), QStringLiteral("quillon.example"));
    box.show();
    box.tmTimer->stop(); // frames come from the loop below only
    QApplication::processEvents();
    for (auto _ : state) {
        box.tmTimerTimer();
        box.repaint(); // the whole window, for comparison
    }
}
BENCHMARK(BM_RainFrameWholeWindow)->Unit(benchmark::kMicrosecond);

void BM_RainFrame(benchmark::State& state)
{
    TAboutBox box(QStringLiteral("Velquist"), QStringLiteral("1.3"), QStringLiteral("quillon.example"));
    box.show();
    box.tmTimer->stop();
    QApplication::processEvents();
    for (auto _ : state) {
        box.tmTimerTimer();
        QApplication::processEvents(); // paints the cells the frame touched
    }
}
BENCHMARK(BM_RainFrame)->Unit(benchmark::kMicrosecond);

void BM_RainModelStep(benchmark::State& state)
{
    struct NoSurface : TMatrixSurface {
        void FillCell(int, int, int, int) override {}
        void DrawCharacter(int, int, int, int, char16_t, TMatrixColour) override {}
    } surface;
    TMatrixRain rain;
    rain.StartMatrix(452, 380);
    for (auto _ : state)
        rain.StepMatrix(surface);
}
BENCHMARK(BM_RainModelStep)->Unit(benchmark::kMicrosecond);

void BM_RainDrawOnly(benchmark::State& state)
{
    TAboutBox box(QStringLiteral("Velquist"), QStringLiteral("1.3"), QStringLiteral("quillon.example"));
    box.tmTimer->stop();
    for (auto _ : state)
        box.tmTimerTimer(); // never shown: the image only
}
BENCHMARK(BM_RainDrawOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// COMPARE of two 200,000-line panes with 10% of the lines changed, until the result window
// is shown; and scrolling through its grid. Runs on the offscreen platform.

#include "ui/application.h"
#include "ui/main.h"
#include "ui/textcompareform.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

QString Lines(int count, unsigned seed, int changePerMille, unsigned changeSeed)
{
    std::mt19937 rng(seed), change(changeSeed);
    QString text;
    text.reserve(count * 52);
    for (int i = 0; i < count; ++i) {
        const int len = 40 + static_cast<int>(rng() % 21);
        const bool changed = static_cast<int>(change() % 1000) < changePerMille;
        for (int k = 0; k < len; ++k) {
            const unsigned r = rng();
            text += changed ? QChar(char16_t(u'A' + change() % 26)) : (r % 6 == 0 ? QChar(u' ') : QChar(char16_t(u'a' + r % 26)));
        }
        text += u'\n';
    }
    return text;
}

TAppForm* Form()
{
    static QTemporaryDir dir;
    static TAppForm* form = [] {
        auto* f = new TAppForm(QApplication::applicationFilePath(), dir.path());
        f->show();
        MemoLeft->setPlainText(Lines(200000, 1, 0, 2));
        MemoRight->setPlainText(Lines(200000, 1, 100, 3));
        return f;
    }();
    return form;
}

void BM_CompareUntilShown(benchmark::State& state)
{
    TAppForm* form = Form();
    for (auto _ : state) {
        form->ButtonCompare->click();
        QApplication::processEvents();
        state.PauseTiming();
        benchmark::DoNotOptimize(form->FormTextCompare()->Diff().Count());
        form->FormTextCompare()->hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompareUntilShown)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollGridPage(benchmark::State& state)
{
    TAppForm* form = Form();
    form->ButtonCompare->click();
    TFormTextCompare* w = form->FormTextCompare();
    QScrollBar* bar = w->ResultGrid->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + 40) % bar->maximum();
        bar->setValue(value);
        benchmark::DoNotOptimize(w->ResultGrid->viewport()->grab()); // paints the visible rows
    }
}
BENCHMARK(BM_ScrollGridPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// How the progress of a long comparison moves: the engine's estimate as the result window's bar
// shows it (per mille), sampled at every call of the engine's hook. Counters: the run's seconds,
// the longest stretch without the bar moving (max_still_ms), and how far the bar strays from the
// share of the run's time gone by (max_off_per_mille, 0 for a bar that moves with the clock).

#include "core/compare/TextComparison.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

// count lines drawn at random from `distinct` lines
std::u16string Drawn(int count, int distinct, unsigned seed)
{
    std::mt19937 random(seed);
    std::u16string text;
    for (int i = 0; i < count; ++i) {
        for (const char c : "line " + std::to_string(random() % distinct))
            text += static_cast<char16_t>(c);
        text += u'\n';
    }
    return text;
}

// count distinct lines, permille of them changed in the second text
std::pair<std::u16string, std::u16string> Changed(int count, int permille)
{
    std::mt19937 random(3);
    std::u16string a, b;
    for (int i = 0; i < count; ++i) {
        std::u16string line;
        for (const char c : "line " + std::to_string(i))
            line += static_cast<char16_t>(c);
        a += line + u'\n';
        b += (static_cast<int>(random() % 1000) < permille ? line + u'*' : line) + u'\n';
    }
    return {a, b};
}

void Measure(benchmark::State& state, const std::u16string& left, const std::u16string& right)
{
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        core::TextComparison comparison;
        comparison.SetText(0, core::LinedText(left));
        comparison.SetText(1, core::LinedText(right));
        std::vector<std::pair<double, int>> samples; // seconds since the start, bar per mille
        const Clock::time_point start = Clock::now();
        comparison.SetProcessMessages([&] {
            samples.emplace_back(std::chrono::duration<double>(Clock::now() - start).count(),
                                 static_cast<int>(comparison.Progress() * 1000));
        });
        comparison.Run();
        const double total = std::chrono::duration<double>(Clock::now() - start).count();
        double still = 0, lastMove = 0, off = 0;
        int shown = 0;
        for (const auto& [t, value] : samples) {
            if (value > shown) {
                still = std::max(still, t - lastMove);
                lastMove = t;
                shown = value;
            }
            off = std::max(off, std::abs(shown - 1000 * t / total));
        }
        still = std::max(still, total - lastMove);
        state.counters["seconds"] = total;
        state.counters["hook_calls"] = static_cast<double>(samples.size());
        state.counters["max_still_ms"] = still * 1000;
        state.counters["max_off_per_mille"] = off;
    }
}

// 200,000 lines drawn from 20 distinct lines on each side
void BM_ProgressRepetitive(benchmark::State& state)
{
    static const std::u16string a = Drawn(200000, 20, 1), b = Drawn(200000, 20, 2);
    Measure(state, a, b);
}
BENCHMARK(BM_ProgressRepetitive)->Unit(benchmark::kSecond)->Iterations(1);

// 1,000,000 lines, 1 % of them changed
void BM_ProgressFewChanges(benchmark::State& state)
{
    static const auto texts = Changed(1000000, 10);
    Measure(state, texts.first, texts.second);
}
BENCHMARK(BM_ProgressFewChanges)->Unit(benchmark::kSecond)->Iterations(1);

// two unrelated texts: 100,000 lines each, drawn from 1,000 distinct lines with other seeds
void BM_ProgressUnrelated(benchmark::State& state)
{
    static const std::u16string a = Drawn(100000, 1000, 5), b = Drawn(100000, 1000, 6);
    Measure(state, a, b);
}
BENCHMARK(BM_ProgressUnrelated)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

// Changes within a line: the cost of one modified row's marks, for a line of code, a long line
// with a few hundred scattered edits, and two unrelated 10,000-character lines (which the
// engines give up on early), with each engine.

#include "core/compare/LineChanges.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

std::u16string RandomLine(std::mt19937& rng, std::size_t length, int alphabet)
{
    std::u16string s(length, u' ');
    for (char16_t& c : s)
        c = static_cast<char16_t>(u'a' + rng() % static_cast<unsigned>(alphabet));
    return s;
}

void Run(benchmark::State& state, std::u16string_view a, std::u16string_view b)
{
    const auto algorithm = static_cast<textdiff::TDiffAlgorithm>(state.range(0));
    bool skipped = false;
    for (auto _ : state) {
        const core::LineChanges changes = core::FindLineChanges(a, b, {false, false, algorithm});
        skipped = changes.skipped;
        benchmark::DoNotOptimize(changes.ranges[0].data());
    }
    state.counters["skipped"] = skipped;
}

void BM_LineOfCode(benchmark::State& state)
{
    Run(state, u"    return QStringLiteral(\"%1 (Velquist) %2\\n\").arg(Program, version);",
        u"    return QStringLiteral(\"%1 (Velquist) %2\").arg(Program, QString::fromLatin1(ProgramVersion));");
}
BENCHMARK(BM_LineOfCode)->ArgName("alg")->Arg(textdiff::algNP)->Arg(textdiff::algND)->Unit(benchmark::kMicrosecond);

void BM_LongLineScatteredEdits(benchmark::State& state)
{
    std::mt19937 rng(1);
    const std::u16string a = RandomLine(rng, 10000, 26);
    std::u16string b = a;
    for (int i = 0; i < state.range(1); ++i)
        b[rng() % b.size()] = u'#';
    Run(state, a, b);
}
BENCHMARK(BM_LongLineScatteredEdits)
    ->ArgNames({"alg", "edits"})
    ->ArgsProduct({{textdiff::algNP, textdiff::algND}, {100, 500, 2000}})
    ->Unit(benchmark::kMillisecond);

void BM_UnrelatedLongLines(benchmark::State& state)
{
    std::mt19937 rng(2);
    const std::u16string a = RandomLine(rng, 10000, static_cast<int>(state.range(1)));
    const std::u16string b = RandomLine(rng, 10000, static_cast<int>(state.range(1)));
    Run(state, a, b);
}
BENCHMARK(BM_UnrelatedLongLines)
    ->ArgNames({"alg", "alphabet"})
    ->ArgsProduct({{textdiff::algNP, textdiff::algND}, {2, 26, 64}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

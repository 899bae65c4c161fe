// Throughput of the line hash and the two engines on generated inputs.

#include "textdiff/Diff.h"
#include "textdiff/HashUnit.h"
#include "textdiff/RowCut.h"
#include "textdiff/RowWave.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <limits>
#include <random>
#include <thread>

using namespace textdiff;

namespace {

// Realistic lines: 40 to 60 characters of words and spaces.
std::vector<std::u16string> MakeLines(std::size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::u16string> lines(count);
    for (auto& line : lines) {
        const std::size_t len = 40 + rng() % 21;
        while (line.size() < len)
            line.push_back(rng() % 6 == 0 ? u' ' : static_cast<char16_t>(u'a' + rng() % 26));
    }
    return lines;
}

std::size_t Bytes(const std::vector<std::u16string>& lines)
{
    std::size_t n = 0;
    for (const auto& l : lines)
        n += l.size() * 2;
    return n;
}

template <class Hash> void HashLines(benchmark::State& state, Hash hash)
{
    const auto lines = MakeLines(100000, 1);
    for (auto _ : state) {
        std::uint32_t acc = 0;
        for (const auto& l : lines)
            acc ^= hash(l);
        benchmark::DoNotOptimize(acc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes(lines)));
}

void BM_LineHash(benchmark::State& state)
{
    const bool ic = state.range(0) & 1, iw = state.range(0) & 2;
    HashLines(state, [=](const std::u16string& l) { return LineHash(l, ic, iw); });
}
BENCHMARK(BM_LineHash)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("options");

void BM_Crc32PerLine_zlib(benchmark::State& state)
{
    HashLines(state, [](const std::u16string& l) {
        return static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(l.data()), static_cast<uInt>(l.size() * 2)));
    });
}
BENCHMARK(BM_Crc32PerLine_zlib);

void BM_Crc32PerLine_libdeflate(benchmark::State& state)
{
    HashLines(state, [](const std::u16string& l) { return libdeflate_crc32(0, l.data(), l.size() * 2); });
}
BENCHMARK(BM_Crc32PerLine_libdeflate);

// n lines, a given per-mille of them replaced by new lines
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> MakeInputs(std::size_t n, unsigned perMille)
{
    std::mt19937 rng(42);
    std::vector<std::uint32_t> a(n), b;
    for (std::size_t i = 0; i < n; ++i)
        a[i] = static_cast<std::uint32_t>(i);
    b = a;
    std::uint32_t fresh = static_cast<std::uint32_t>(n);
    for (auto& x : b)
        if (rng() % 1000 < perMille)
            x = fresh++;
    return {a, b};
}

void BM_Engine(benchmark::State& state, TDiffAlgorithm alg)
{
    const auto [a, b] = MakeInputs(static_cast<std::size_t>(state.range(0)), static_cast<unsigned>(state.range(1)));
    TDiff diff;
    for (auto _ : state) {
        diff.Execute(a, b, alg);
        benchmark::DoNotOptimize(diff.Count());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (a.size() + b.size())));
}
BENCHMARK_CAPTURE(BM_Engine, NP, algNP)
    ->Args({100000, 10})
    ->Args({100000, 100})
    ->Args({200000, 100})
    ->Args({1000000, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, ND, algND)
    ->Args({100000, 10})
    ->Args({100000, 100})
    ->Args({200000, 100})
    ->Args({1000000, 10})
    ->Unit(benchmark::kMillisecond);

// Two lists of n values each drawn at random from the same few distinct values (repetitive logs,
// CSV columns): the band search makes most of its steps on short snakes.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> MakeRepetitiveInputs(std::size_t n, unsigned distinct)
{
    std::mt19937 rng(7);
    std::vector<std::uint32_t> a(n), b(n);
    for (auto* list : {&a, &b})
        for (auto& x : *list)
            x = static_cast<std::uint32_t>(rng() % distinct);
    return {a, b};
}

void BM_EngineRepetitive(benchmark::State& state, TDiffAlgorithm alg)
{
    const auto [a, b] =
        MakeRepetitiveInputs(static_cast<std::size_t>(state.range(0)), static_cast<unsigned>(state.range(1)));
    TDiff diff;
    for (auto _ : state) {
        diff.Execute(a, b, alg);
        benchmark::DoNotOptimize(diff.Count());
    }
}
BENCHMARK_CAPTURE(BM_EngineRepetitive, NP, algNP)
    ->ArgNames({"lines", "distinct"})
    ->Args({20000, 20})
    ->Args({50000, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_EngineRepetitive, ND, algND)
    ->ArgNames({"lines", "distinct"})
    ->Args({20000, 20})
    ->Args({50000, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sequence comparison alone (helped: 0) and with its second thread (1), in wall-clock time.
void BM_NPSecondThread(benchmark::State& state)
{
    const auto [a, b] = MakeInputs(static_cast<std::size_t>(state.range(0)), static_cast<unsigned>(state.range(1)));
    TNPDiff diff;
    diff.SetTuning({.secondThread = state.range(2) ? TUse::Auto : TUse::Never});
    for (auto _ : state) {
        diff.Execute(a, b);
        benchmark::DoNotOptimize(diff.Count());
    }
}
BENCHMARK(BM_NPSecondThread)
    ->ArgNames({"lines", "permille", "helped"})
    ->Args({100000, 100, 0})
    ->Args({100000, 100, 1})
    ->Args({1000000, 10, 0})
    ->Args({1000000, 10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The difference algorithm's plain loop (vector: 0) against its vector steps (1, where the
// processor has AVX-512 or AVX2): lines with 1 % replaced by new ones (repetitive: 0), or each drawn from
// 20 values (1).
void BM_NDSteps(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(1));
    const auto [a, b] = state.range(0) ? MakeRepetitiveInputs(n, 20) : MakeInputs(n, 10);
    TNDDiff diff;
    diff.SetTuning({.vectorSteps = state.range(2) != 0});
    for (auto _ : state) {
        diff.Execute(a, b);
        benchmark::DoNotOptimize(diff.Count());
    }
}
BENCHMARK(BM_NDSteps)
    ->ArgNames({"repetitive", "lines", "vector"})
    ->Args({0, 1000000, 0})
    ->Args({0, 1000000, 1})
    ->Args({0, 3000000, 0})
    ->Args({0, 3000000, 1})
    ->Args({1, 20000, 0})
    ->Args({1, 20000, 1})
    ->Args({1, 50000, 0})
    ->Args({1, 50000, 1})
    ->Unit(benchmark::kMillisecond);

// The sequence comparison with its band search by events on long ranges (events: 1) or by
// the plain sweeps only (0), alone or with the second thread (helped), in wall-clock time.
void BM_NPEventSearch(benchmark::State& state)
{
    const auto [a, b] = MakeInputs(static_cast<std::size_t>(state.range(0)), static_cast<unsigned>(state.range(1)));
    TNPDiff diff;
    diff.SetTuning({.events = state.range(2) ? TUse::Auto : TUse::Never,
                    .secondThread = state.range(3) ? TUse::Auto : TUse::Never});
    for (auto _ : state) {
        diff.Execute(a, b);
        benchmark::DoNotOptimize(diff.Count());
    }
}
BENCHMARK(BM_NPEventSearch)
    ->ArgNames({"lines", "permille", "events", "helped"})
    ->Args({1000000, 10, 0, 1})
    ->Args({1000000, 10, 1, 0})
    ->Args({1000000, 10, 1, 1})
    ->Args({4000000, 10, 0, 1})
    ->Args({4000000, 10, 1, 0})
    ->Args({4000000, 10, 1, 1})
    // long enough that the events' cost, weighed from a fixed sweep, once sent the search to
    // the plain sweeps (ten times as long)
    ->Args({10000000, 10, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first cut of the band search by events on a long pair, on one thread and with a thread
// that sweeps one half of the band (halves: 1), in wall-clock time.
void BM_NPEventHalves(benchmark::State& state)
{
    const auto [a, b] = MakeInputs(static_cast<std::size_t>(state.range(0)), static_cast<unsigned>(state.range(1)));
    struct TThreadPartners final : TBandEventsPartners {
        std::vector<std::thread> threads;
        bool Offer(TBandEvents& events) override
        {
            threads.emplace_back([&events] { events.ServeParts(); });
            return true;
        }
        int Withdraw(TBandEvents&) override { return 0; }
    };
    for (auto _ : state) {
        TThreadPartners partners;
        std::int32_t x = 0, y = 0;
        TNPDiff::FirstCut(a, b, {}, x, y, nullptr, state.range(2) ? &partners : nullptr);
        for (std::thread& t : partners.threads)
            t.join();
        benchmark::DoNotOptimize(x + y);
    }
}
BENCHMARK(BM_NPEventHalves)
    ->ArgNames({"lines", "permille", "halves"})
    ->Args({4000000, 10, 0})
    ->Args({4000000, 10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two unrelated source-like texts as values (as gen-pair source makes them): each side's own
// statements between short lines that both have (braces, blank lines), 30 % of the lines.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> UnrelatedTexts(std::size_t lines)
{
    std::mt19937 rng(33);
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> texts;
    std::uint32_t own = 1000;
    for (auto* side : {&texts.first, &texts.second})
        for (std::size_t i = 0; i < lines; ++i) {
            const std::uint32_t r = rng() % 1000;
            side->push_back(r < 120 ? 0 : r < 200 ? 1 : r < 300 ? 2 + r % 8 : own++);
        }
    return texts;
}

// The sequence comparison on two unrelated texts: the default plan (rows and events), without
// the rows, without the events, and with neither, in wall-clock time.
void BM_NPUnrelated(benchmark::State& state)
{
    const auto [a, b] = UnrelatedTexts(static_cast<std::size_t>(state.range(0)));
    TNPDiff diff;
    diff.SetTuning(
        {.rows = state.range(1) ? TUse::Auto : TUse::Never, .events = state.range(2) ? TUse::Auto : TUse::Never});
    for (auto _ : state) {
        diff.Execute(a, b);
        benchmark::DoNotOptimize(diff.Count());
    }
}
BENCHMARK(BM_NPUnrelated)
    ->ArgNames({"lines", "rows", "events"})
    ->Args({20000, 1, 1})
    ->Args({20000, 1, 0})
    ->Args({20000, 0, 1})
    ->Args({20000, 0, 0})
    ->Args({100000, 1, 1})
    ->Args({100000, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two releases of a source file, far apart (as CPython's files between 3.6 and 3.13): a
// source-like text of the given lines (braces, blank lines and other short lines 56 % of them)
// and the next release, with the given per-mille of its lines changed (replaced, deleted, or a
// few new ones inserted) and a block of new lines added in the middle.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> TwoReleases(std::size_t lines, unsigned perMille,
                                                                              std::size_t added)
{
    std::mt19937 rng(311);
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> texts;
    auto& [first, next] = texts;
    std::uint32_t own = 1000;
    const auto line = [&] {
        const std::uint32_t r = rng() % 1000;
        return r < 200 ? 0 : r < 350 ? 1 : r < 560 ? 2 + r % 32 : own++;
    };
    for (std::size_t i = 0; i < lines; ++i)
        first.push_back(line());
    for (std::size_t i = 0; i < lines; ++i) {
        if (i == lines / 2)
            for (std::size_t k = 0; k < added; ++k)
                next.push_back(line());
        if (rng() % 1000 >= perMille) {
            next.push_back(first[i]);
            continue;
        }
        switch (rng() % 4) {
        case 0: // deleted
            break;
        case 1: // new lines before it
            for (unsigned k = 1 + rng() % 4; k > 0; --k)
                next.push_back(line());
            next.push_back(first[i]);
            break;
        default: // replaced
            next.push_back(line());
        }
    }
    return texts;
}

// The sequence comparison on two releases: the default plan (bounds: 1), the rows' leading
// sample deciding alone on every range (bounds: 0), and without the rows (rows: 0).
void BM_NPTwoReleases(benchmark::State& state)
{
    const auto [a, b] = TwoReleases(static_cast<std::size_t>(state.range(0)), static_cast<unsigned>(state.range(1)),
                                    static_cast<std::size_t>(state.range(2)));
    TNPDiff diff;
    diff.SetTuning({.rows = state.range(3) ? TUse::Auto : TUse::Never, .rowsBoundsUpTo = state.range(4) ? 1 << 16 : 0});
    for (auto _ : state) {
        diff.Execute(a, b);
        benchmark::DoNotOptimize(diff.Count());
    }
}
BENCHMARK(BM_NPTwoReleases)
    ->ArgNames({"lines", "permille", "added", "rows", "bounds"})
    // a few hundred changes and a block of new lines: the band search, which the sample took
    // as long as the search itself to choose
    ->Args({4000, 30, 1500, 1, 1})
    ->Args({4000, 30, 1500, 1, 0})
    ->Args({4000, 30, 1500, 0, 0})
    // most lines changed: the rows
    ->Args({4000, 500, 1500, 1, 1})
    ->Args({4000, 500, 1500, 1, 0})
    ->Args({4000, 500, 1500, 0, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The difference algorithm on two unrelated texts: middle snakes from rows (rows: 1, on two
// threads where long: threads 1) or the plain steps only (rows: 0), in wall-clock time.
void BM_NDUnrelated(benchmark::State& state)
{
    const auto [a, b] = UnrelatedTexts(static_cast<std::size_t>(state.range(0)));
    TNDDiff diff;
    diff.SetTuning({.ndRows = state.range(1) ? TUse::Auto : TUse::Never, .ndRowsTwoThreads = state.range(2) != 0});
    for (auto _ : state) {
        diff.Execute(a, b);
        benchmark::DoNotOptimize(diff.Count());
    }
}
BENCHMARK(BM_NDUnrelated)
    ->ArgNames({"lines", "rows", "threads"})
    ->Args({20000, 0, 0})
    ->Args({20000, 1, 0})
    ->Args({20000, 1, 1})
    ->Args({100000, 1, 0})
    ->Args({100000, 1, 1})
    ->Args({300000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One pass of the sequence comparison's rows on two unrelated texts: a row at a time (tiles: 0)
// or as a wavefront of tiles on that many threads (-1: one per core), with the targets of 16
// sweeps near where the paths meet (sweeps: 16) or the length only (0), in wall-clock time.
void BM_RowsPass(benchmark::State& state)
{
    const auto [a, b] = UnrelatedTexts(static_cast<std::size_t>(state.range(0)));
    TTuning tuning;
    if (state.range(1) == 0) {
        tuning.rowsWaveFrom = std::numeric_limits<std::int64_t>::max();
    } else {
        tuning.rowsWaveFrom = 0;
        tuning.rowsWaveThreads = state.range(1) < 0 ? WaveThreads() : static_cast<int>(state.range(1));
    }
    const std::int32_t count = static_cast<std::int32_t>(state.range(2));
    const std::int32_t lcs = RunRowsPass(a, b, 0, 0, tuning).lcs;
    const std::int32_t p0 = (static_cast<std::int32_t>(a.size()) - lcs) / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunRowsPass(a, b, p0, count, tuning).lcs);
}
BENCHMARK(BM_RowsPass)
    ->ArgNames({"lines", "tiles", "sweeps"})
    ->Args({100000, 0, 0})
    ->Args({100000, -1, 0})
    ->Args({100000, 0, 16})
    ->Args({100000, -1, 16})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 2, 0})
    ->Args({1000000, 4, 0})
    ->Args({1000000, -1, 0})
    ->Args({1000000, 0, 16})
    ->Args({1000000, -1, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// Moved blocks and lists in any order against the comparison they come from: 1,000,000 lines
// (and 100,000) with 1 % of the lines changed and 100 blocks of 5 to 20 lines moved elsewhere.
// BM_Compare is the comparison alone (numbering and engine), BM_CompareAndMoves the same with the
// moves found after it; BM_Moves and BM_Lists time only the step after the comparison.

#include "core/compare/ListComparison.h"
#include "core/compare/MovedBlocks.h"
#include "core/compare/TextComparison.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Random { // xorshift64*
    std::uint64_t s;
    std::uint64_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1DULL;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

void RandomLine(Random& r, std::u16string& out)
{
    const std::size_t len = 40 + r.below(21);
    for (std::size_t i = 0; i < len; ++i)
        out += r.below(100) < 17 ? u' ' : static_cast<char16_t>(u'a' + r.below(26));
    out += u'\n';
}

struct Pair {
    std::u16string a, b;
};

// Text #2 is Text #1 with `percent` % of its lines changed (half replaced, a quarter deleted, a
// quarter with a new line before them), then `moves` blocks of 5 to 20 lines taken out and put
// back elsewhere.
const Pair& MadePair(std::size_t lines, std::size_t moves)
{
    static std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Pair>> made;
    auto& p = made[{lines, moves}];
    if (p)
        return *p;
    p = std::make_unique<Pair>();
    Random r{0x9E3779B97F4A7C15ULL};
    std::vector<std::u16string> one(lines), two;
    two.reserve(lines + lines / 50);
    for (std::u16string& l : one)
        RandomLine(r, l);
    for (const std::u16string& l : one) {
        if (r.below(100) == 0) {
            const std::size_t c = r.below(4);
            std::u16string fresh;
            RandomLine(r, fresh);
            if (c < 2)
                two.push_back(fresh); // replaced
            else if (c == 3) {
                two.push_back(fresh); // inserted before
                two.push_back(l);
            } // c == 2: deleted
            continue;
        }
        two.push_back(l);
    }
    for (std::size_t m = 0; m < moves; ++m) {
        const std::size_t size = 5 + r.below(16);
        const std::size_t from = r.below(two.size() - size);
        std::vector<std::u16string> block(two.begin() + static_cast<std::ptrdiff_t>(from),
                                          two.begin() + static_cast<std::ptrdiff_t>(from + size));
        two.erase(two.begin() + static_cast<std::ptrdiff_t>(from),
                  two.begin() + static_cast<std::ptrdiff_t>(from + size));
        const std::size_t to = r.below(two.size());
        two.insert(two.begin() + static_cast<std::ptrdiff_t>(to), block.begin(), block.end());
    }
    for (const std::u16string& l : one)
        p->a += l;
    for (const std::u16string& l : two)
        p->b += l;
    return *p;
}

std::unique_ptr<core::TextComparison> Compared(const Pair& pair)
{
    auto c = std::make_unique<core::TextComparison>();
    c->SetText(0, core::LinedText(pair.a));
    c->SetText(1, core::LinedText(pair.b));
    c->Run();
    return c;
}

void Compare(benchmark::State& state, bool moves)
{
    const Pair& pair = MadePair(static_cast<std::size_t>(state.range(0)), 100);
    std::int64_t found = 0;
    std::unique_ptr<core::TextComparison> c;
    for (auto _ : state) {
        state.PauseTiming(); // making the texts and freeing the last comparison go untimed
        c = std::make_unique<core::TextComparison>();
        c->SetText(0, core::LinedText(pair.a));
        c->SetText(1, core::LinedText(pair.b));
        state.ResumeTiming();
        c->Run();
        if (moves)
            found = core::FindMovedBlocks(*c).Moves();
        benchmark::DoNotOptimize(c->Records().data());
    }
    if (moves)
        state.counters["moves"] = static_cast<double>(found);
}

void BM_Compare(benchmark::State& state)
{
    Compare(state, false);
}
BENCHMARK(BM_Compare)->ArgName("lines")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CompareAndMoves(benchmark::State& state)
{
    Compare(state, true);
}
BENCHMARK(BM_CompareAndMoves)->ArgName("lines")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Moves(benchmark::State& state)
{
    const auto c = Compared(MadePair(static_cast<std::size_t>(state.range(0)), 100));
    core::MovedBlocks moves;
    for (auto _ : state) {
        moves = core::FindMovedBlocks(*c);
        benchmark::DoNotOptimize(moves.Blocks().data());
    }
    state.counters["moves"] = moves.Moves();
    state.counters["moved_lines"] = static_cast<double>(moves.MovedLines());
}
BENCHMARK(BM_Moves)->ArgName("lines")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Lists(benchmark::State& state)
{
    const auto c = Compared(MadePair(static_cast<std::size_t>(state.range(0)), 100));
    for (auto _ : state) {
        const core::ListComparison lists = core::CompareAsLists(*c);
        benchmark::DoNotOptimize(lists.inBoth.data());
    }
}
BENCHMARK(BM_Lists)->ArgName("lines")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Lists of 10,000,000 class numbers (the numbering is the comparison's): the count per class.
void BM_ListsOfClasses(benchmark::State& state)
{
    Random r{7};
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint32_t> a(n), b(n);
    for (auto& x : a)
        x = static_cast<std::uint32_t>(r.below(n / 2));
    for (auto& x : b)
        x = static_cast<std::uint32_t>(r.below(n / 2));
    for (auto _ : state) {
        const core::ListComparison lists = core::CompareAsLists(a, b);
        benchmark::DoNotOptimize(lists.inBoth.data());
    }
}
BENCHMARK(BM_ListsOfClasses)->ArgName("lines")->Arg(10000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

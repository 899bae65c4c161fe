// The comparison options as the result window runs them: two hand-over files (UTF-8 with a
// byte-order mark, CR LF) of 1,000,000 lines with 1 % changed (bench/gen-pair), read as the
// window reads them and compared plain, with -b -Z -B, and with those and two line filters and
// two substitution filters. Usage: bench_options FILE1 FILE2 (the pair of compare-peers.sh).

#include "core/compare/TextComparison.h"
#include "core/files/Readers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Files[2];

// a file as a pane's hand-over file holds it
std::string HandOver(const std::string& name, int side)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str(), out = "\xEF\xBB\xBF";
    out.reserve(text.size() * 51 / 50 + 3);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    const std::string path = "/tmp/bench_options_temp" + std::to_string(side + 1) + ".txt";
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

void Run(benchmark::State& state, const core::CompareOptions& options)
{
    for (auto _ : state) {
        core::TextComparison c;
        for (int side = 0; side < 2; ++side)
            c.SetText(side, *core::ReadComparedFile(Files[side], "CP1252"));
        c.SetOptions(options);
        c.Run();
        benchmark::DoNotOptimize(c.Records().data());
    }
}

core::CompareOptions Plain()
{
    return {};
}

core::CompareOptions Spaces()
{
    core::CompareOptions o;
    o.ignoreSpaceChange = o.ignoreTrailingSpace = o.ignoreBlankLines = true;
    return o;
}

core::CompareOptions All()
{
    core::CompareOptions o = Spaces();
    o.lineFilters = {{"^#", true}, {"[0-9]{2}:[0-9]{2}", true}};
    o.substitutions = {{"[0-9]{2}:[0-9]{2}:[0-9]{2}", "TIME", true}, {"v[0-9]+(\\.[0-9]+)*", "VERSION", true}};
    return o;
}

void BM_Plain(benchmark::State& state)
{
    Run(state, Plain());
}
void BM_SpaceOptions(benchmark::State& state)
{
    Run(state, Spaces());
}
void BM_AllOptions(benchmark::State& state)
{
    Run(state, All());
}
BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_SpaceOptions)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_AllOptions)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_options FILE1 FILE2\n");
        return 2;
    }
    for (int side = 0; side < 2; ++side)
        Files[side] = HandOver(argv[1 + side], side);
    benchmark::RunSpecifiedBenchmarks();
    for (int side = 0; side < 2; ++side)
        std::remove(Files[side].c_str());
    return 0;
}

// The rows' passes as a wavefront of tiles against the pass a row at a time: the same length and
// the same targets of every row, whatever the tiles' shape and the number of threads, and the
// same cut; and a wave that is stopped, or whose tile throws, ends cleanly.

#include "textdiff/RowWave.h"
#include "textdiff/RowCut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace textdiff;

namespace {

using List = std::vector<std::uint32_t>;

// values 0 .. values - 1, and now and then one that only this list has (a row or a column
// left out of the rows)
List RandomList(std::mt19937& rng, std::size_t length, std::uint32_t values, std::uint32_t own)
{
    List l(length);
    std::uniform_int_distribution<std::uint32_t> value(0, values - 1);
    std::uniform_int_distribution<int> rare(0, 9);
    std::uint32_t next = 1000000 + own;
    for (auto& v : l)
        v = rare(rng) == 0 ? (next += 2) : value(rng);
    return l;
}

TTuning OneRowAtATime()
{
    TTuning t;
    t.rowsWaveFrom = t.rowsBothFrom = std::numeric_limits<std::int64_t>::max();
    return t;
}

TTuning Tiles(int rows, int words, int threads)
{
    TTuning t;
    t.rowsWaveFrom = t.rowsBothFrom = 0; // and the two passes of a round at once
    t.rowsWaveRows = rows;
    t.rowsWaveWords = words;
    t.rowsWaveThreads = threads;
    return t;
}

struct Shape {
    std::size_t M, N;
    std::uint32_t values;
};

// around the edges of the tiles below: rows of a band (7, 64) and words of a block (8, 16: 512,
// 1024 columns), with the last word full or not and a few or many distinct values
const Shape Shapes[] = {
    {1100, 1030, 3}, {1024, 1023, 4},  {1025, 1024, 2},   {2047, 1536, 8},  {64, 2048, 5},
    {63, 2049, 3},   {3000, 2500, 40}, {1500, 4096, 300}, {4097, 1025, 12}, {700, 3100, 2000},
};

} // namespace

TEST(RowWave, TilesGiveThePassOfOneRowAtATime)
{
    std::mt19937 rng(20270102);
    const TTuning reference = OneRowAtATime();
    const TTuning tilings[] = {Tiles(7, 8, 1), Tiles(64, 8, 2), Tiles(7, 16, 8), Tiles(64, 8, WaveThreads()),
                               Tiles(1, 8, 4)};
    for (const Shape& shape : Shapes) {
        const List a = RandomList(rng, shape.M, shape.values, 0), b = RandomList(rng, shape.N, shape.values, 1);
        const TRowsPass plain = RunRowsPass(a, b, 0, 0, reference);
        const std::int32_t P = static_cast<std::int32_t>(std::min(shape.M, shape.N)) - plain.lcs;
        // sweeps before, at and after where the paths meet, and all of them at once on short lists
        const std::int32_t firsts[] = {0, std::max(0, (P + 1) / 2 - 3), std::max(0, P - 2)};
        for (const std::int32_t p0 : firsts) {
            const std::int32_t count = 17;
            const TRowsPass want = RunRowsPass(a, b, p0, count, reference);
            EXPECT_EQ(want.lcs, plain.lcs);
            for (const TTuning& tiles : tilings) {
                const std::string where = std::to_string(shape.M) + " x " + std::to_string(shape.N) + ", " +
                                          std::to_string(shape.values) + " values, sweeps from " + std::to_string(p0) +
                                          ", bands of " + std::to_string(tiles.rowsWaveRows) + " by " +
                                          std::to_string(tiles.rowsWaveWords) + " words on " +
                                          std::to_string(tiles.rowsWaveThreads) + " threads";
                const TRowsPass lengthOnly = RunRowsPass(a, b, p0, 0, tiles);
                EXPECT_EQ(lengthOnly.lcs, plain.lcs) << where;
                const TRowsPass got = RunRowsPass(a, b, p0, count, tiles);
                EXPECT_EQ(got.lcs, plain.lcs) << where;
                ASSERT_EQ(got.e0, want.e0) << where;
                ASSERT_EQ(got.e1, want.e1) << where;
            }
        }
    }
}

TEST(RowWave, CutIsTheCutOfOneRowAtATime)
{
    std::mt19937 rng(7);
    for (const Shape& shape : Shapes) {
        const List a = RandomList(rng, shape.M, shape.values, 0), b = RandomList(rng, shape.N, shape.values, 1);
        const auto want = FindCutByRows(a, b, {}, false, OneRowAtATime());
        for (const bool twoThreads : {false, true}) {
            const auto got = FindCutByRows(a, b, {}, twoThreads, Tiles(64, 8, WaveThreads()));
            ASSERT_EQ(got.has_value(), want.has_value()) << shape.M << " x " << shape.N;
            if (want) {
                EXPECT_EQ(got->x, want->x) << shape.M << " x " << shape.N;
                EXPECT_EQ(got->y, want->y) << shape.M << " x " << shape.N;
            }
        }
    }
}

TEST(RowWave, StopEndsThePassesOnTheCallingThread)
{
    std::mt19937 rng(11);
    const List a = RandomList(rng, 20000, 4, 0), b = RandomList(rng, 20000, 4, 1);
    for (const int threads : {1, WaveThreads()}) {
        // asked at least once, and nothing found once it says stop
        int asked = 0;
        const auto cut = FindCutByRows(
            a, b, [&](double) { return ++asked >= 1; }, true, Tiles(16, 8, threads));
        EXPECT_FALSE(cut.has_value()) << threads;
        EXPECT_GE(asked, 1) << threads;
        // an exception from it goes to the caller, the workers still usable after
        EXPECT_THROW(FindCutByRows(
                         a, b, [](double) -> bool { throw std::runtime_error("stop"); }, false, Tiles(16, 8, threads)),
                     std::runtime_error)
            << threads;
        EXPECT_EQ(FindCutByRows(a, b, {}, false, Tiles(16, 8, threads)).has_value(),
                  FindCutByRows(a, b, {}, false, OneRowAtATime()).has_value());
    }
}

TEST(RowWave, TilesRunAfterTheTilesTheyNeed)
{
    for (const int threads : {1, 3, WaveThreads()}) {
        for (const TWaveShape shapeBase : {TWaveShape{1, 1, 2, 1}, TWaveShape{9, 5, 2, 1}, TWaveShape{13, 1, 3, 1},
                                           TWaveShape{1, 7, 4, 1}, TWaveShape{40, 12, 26, 1}}) {
            TWaveShape shape = shapeBase;
            shape.threads = threads;
            const std::size_t tiles = static_cast<std::size_t>(shape.bands) * shape.blocks;
            std::vector<std::atomic<int>> done(tiles);
            std::atomic<bool> ordered{true};
            const auto at = [&](int band, int block) -> std::atomic<int>& {
                return done[static_cast<std::size_t>(band) * shape.blocks + block];
            };
            ASSERT_TRUE(
                RunWave(shape,
                        [&](int band, int block) {
                            if ((band > 0 && at(band - 1, block) != 1) || (block > 0 && at(band, block - 1) != 1) ||
                                (block == 0 && band >= shape.ring && at(band - shape.ring, shape.blocks - 1) != 1))
                                ordered = false;
                            if (at(band, block).fetch_add(1) != 0)
                                ordered = false;
                        },
                        {}));
            EXPECT_TRUE(ordered) << threads << " threads, " << shape.bands << " x " << shape.blocks;
            EXPECT_TRUE(std::all_of(done.begin(), done.end(), [](const std::atomic<int>& d) { return d == 1; }));
        }
    }
}

TEST(RowWave, ATileThatThrowsStopsTheWave)
{
    for (const int threads : {1, WaveThreads()}) {
        std::atomic<int> ran{0};
        const TWaveShape shape{20, 6, 8, threads};
        EXPECT_THROW(RunWave(shape,
                             [&](int band, int block) {
                                 ++ran;
                                 if (band == 3 && block == 2)
                                     throw std::runtime_error("tile");
                             },
                             {}),
                     std::runtime_error);
        EXPECT_LT(ran.load(), 20 * 6);
    }
}

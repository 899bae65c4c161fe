// Aligning by hand: the comparison split at chosen pairs of lines, each part compared on its own.

#include "core/compare/AlignedComparison.h"
#include "core/compare/TextComparison.h"
#include "support/EngineChecks.h"

#include <gtest/gtest.h>

#include <random>

using namespace core;
using namespace textdiff;

namespace {

// the records and counters of an aligned run, as the alignment checks read an engine
struct AlignedRun {
    // Both are filled by ExecuteAligned, which returns its result here and not through the engine
    // it is given.
    std::vector<TCompareRec> records;
    TDiffStats stats;
    const std::vector<TCompareRec>& CompareList() const { return records; }
    TDiffStats DiffStats() const { return stats; }
};

std::int32_t RowOf(const std::vector<TCompareRec>& records, int side, std::int32_t line)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TCompareRec& r = records[i];
        if (side == 0 ? r.Kind != ckAdd && r.oldIndex1 == line : r.Kind != ckDelete && r.oldIndex2 == line)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

} // namespace

TEST(AlignedComparison, ChosenLinesStandOnOneRow)
{
    // A fixed seed gives the same texts on each run, so the round number printed with a failure is
    // enough to find it again.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        // At least one line each, because the points below take a remainder by the size. Values
        // from 0 to 4 make chance matches frequent, which gives the engines many ways to align.
        std::vector<std::uint32_t> a(1 + random() % 60), b(1 + random() % 60);
        for (auto& x : a)
            x = random() % 5;
        for (auto& x : b)
            x = random() % 5;
        std::vector<AlignPoint> points;
        // Up to three points are tried, but fewer may remain: AddAlignPoint drops earlier ones
        // that the new point crosses or shares a line with.
        for (int k = 0, n = static_cast<int>(random() % 4); k < n; ++k)
            AddAlignPoint(points, {static_cast<std::int32_t>(random() % a.size()),
                                   static_cast<std::int32_t>(random() % b.size())});
        for (TDiffAlgorithm algorithm : {algNP, algND}) {
            TDiff diff;
            AlignedRun run;
            ASSERT_TRUE(ExecuteAligned(diff, a, b, algorithm, points, run.records, run.stats));
            EXPECT_EQ(enginechecks::AlignmentFault(run, static_cast<int>(a.size()), static_cast<int>(b.size()), 0,
                                                   [&](int i, int j) { return a[i] == b[j]; }),
                      "")
                << round;
            for (const AlignPoint& p : points) {
                const std::int32_t row = RowOf(run.records, 0, p.line1);
                EXPECT_EQ(row, RowOf(run.records, 1, p.line2)) << round;
                // A point forces its two lines onto one row even if they differ; the row is then a
                // modification, never a deletion beside an addition.
                EXPECT_EQ(run.records[row].Kind, a[p.line1] == b[p.line2] ? ckNone : ckModify);
                EXPECT_EQ(run.records[row].int1, a[p.line1]);
                EXPECT_EQ(run.records[row].int2, b[p.line2]);
            }
        }
    }
}

TEST(AlignedComparison, NoPointsIsThePlainRun)
{
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        // Here the size may be 0, so empty texts are covered as well.
        std::vector<std::uint32_t> a(random() % 80), b(random() % 80);
        for (auto& x : a)
            x = random() % 6;
        for (auto& x : b)
            x = random() % 6;
        for (TDiffAlgorithm algorithm : {algNP, algND}) {
            TDiff plain, aligned;
            ASSERT_TRUE(plain.Execute(a, b, algorithm));
            AlignedRun run;
            ASSERT_TRUE(ExecuteAligned(aligned, a, b, algorithm, {}, run.records, run.stats));
            EXPECT_EQ(enginechecks::RecordsDifference(run, plain), "") << round;
        }
    }
}

TEST(AlignedComparison, PartsAtTheEdgesAndTheAddAndDeleteIndexes)
{
    // points on the first and last lines leave empty parts; a part of only deletions keeps the
    // running position of Text #2 as a whole run would
    const std::vector<std::uint32_t> a{1, 2, 3, 4, 5}, b{9, 4, 5, 8};
    TDiff diff;
    AlignedRun run;
    const std::vector<AlignPoint> points{{0, 0}, {3, 1}, {4, 3}};
    ASSERT_TRUE(ExecuteAligned(diff, a, b, algNP, points, run.records, run.stats));
    std::string kinds;
    // The letters are indexed by the value of Kind, so they must stay in the order none, add,
    // delete, modify.
    for (const TCompareRec& r : run.records)
        kinds += "NADM"[r.Kind];
    EXPECT_EQ(kinds, "MDDNAM");
    EXPECT_EQ(run.records[1].oldIndex2, 0); // deleted after line 0 of Text #2
    EXPECT_EQ(run.records[4].oldIndex1, 3); // added after line 3 of Text #1
    EXPECT_EQ(run.stats.modifies, 2);
    EXPECT_EQ(run.stats.matches, 1);
}

TEST(AlignedComparison, PointsKeptInOrder)
{
    std::vector<AlignPoint> points;
    AddAlignPoint(points, {5, 5});
    AddAlignPoint(points, {2, 3});
    AddAlignPoint(points, {9, 8});
    EXPECT_EQ(points, (std::vector<AlignPoint>{{2, 3}, {5, 5}, {9, 8}}));
    AddAlignPoint(points, {6, 2}); // crosses the first two
    EXPECT_EQ(points, (std::vector<AlignPoint>{{6, 2}, {9, 8}}));
    AddAlignPoint(points, {6, 4}); // the same line of Text #1 again
    EXPECT_EQ(points, (std::vector<AlignPoint>{{6, 4}, {9, 8}}));
    EXPECT_EQ(UsableAlignPoints(std::vector<AlignPoint>{{1, 1}, {3, 0}, {4, 9}, {5, 5}}, 6, 6),
              (std::vector<AlignPoint>{{1, 1}, {5, 5}}));
}

TEST(AlignedComparison, ThroughTheTextComparison)
{
    TextComparison c;
    c.SetText(0, LinedText(std::u16string(u"a\nb\nc\nd\n")));
    c.SetText(1, LinedText(std::u16string(u"x\na\nb\nc\nd\n")));
    ASSERT_TRUE(c.Run());
    // A copy, because the later runs replace the records held by the comparison.
    const std::vector<TCompareRec> plain = c.Records();
    // New points make the old result stale: Compared() is false until Run is called again.
    c.SetAlignment({{0, 0}}); // a with x
    EXPECT_FALSE(c.Compared());
    ASSERT_TRUE(c.Run());
    const auto& r = c.Records();
    EXPECT_EQ(RowOf(r, 0, 0), RowOf(r, 1, 0));
    // Each row is counted under exactly one kind, also when the counts come from several parts.
    EXPECT_EQ(c.Stats().modifies + c.Stats().matches + c.Stats().adds + c.Stats().deletes,
              static_cast<std::int32_t>(r.size()));
    // An empty list takes the alignment away, and the next run must give the plain records again.
    c.SetAlignment({});
    ASSERT_TRUE(c.Run());
    ASSERT_EQ(c.Records().size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(c.Records()[i].Kind, plain[i].Kind);
}

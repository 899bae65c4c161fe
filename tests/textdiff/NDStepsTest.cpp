// The difference algorithm's vector steps and its middle snakes from rows against its plain
// loop: the same records for every input, whatever the shape of the band search.

#include "support/EngineChecks.h"

#include "textdiff/Diff_ND.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace textdiff;

namespace {

using List = std::vector<std::uint32_t>;

struct Pair {
    List a, b;
};

// Where the records of the vector steps and of the plain loop differ, or "": with the other
// strategies as they are, and with none (every range searched by the steps alone).
std::string VectorAgainstPlain(const List& a, const List& b)
{
    TNDDiff vector, plain;
    plain.SetTuning({.vectorSteps = false});
    if (!vector.Execute(a, b) || !plain.Execute(a, b))
        return "a run was refused";
    if (std::string d = enginechecks::RecordsDifference(vector, plain); !d.empty())
        return "default: " + d;
    TTuning onlyVector = TTuning::Plain();
    onlyVector.vectorSteps = true;
    TNDDiff vectorSteps, plainSteps;
    vectorSteps.SetTuning(onlyVector);
    plainSteps.SetTuning(TTuning::Plain());
    if (!vectorSteps.Execute(a, b) || !plainSteps.Execute(a, b))
        return "a run was refused";
    if (std::string d = enginechecks::RecordsDifference(vectorSteps, plainSteps); !d.empty())
        return "steps alone: " + d;
    return "";
}

List Random(std::mt19937& rng, int length, int distinct)
{
    List v(static_cast<std::size_t>(length));
    for (auto& x : v)
        x = rng() % static_cast<unsigned>(distinct);
    return v;
}

// the second list from the first with about one element in `every` deleted, replaced by a new
// value or preceded by one
List Scatter(std::mt19937& rng, const List& a, int every, std::uint32_t& fresh)
{
    List b;
    for (const std::uint32_t x : a) {
        switch (rng() % static_cast<unsigned>(every)) {
        case 0:
            break; // deleted
        case 1:
            b.push_back(fresh++);
            break;
        case 2:
            b.push_back(fresh++);
            b.push_back(x);
            break;
        default:
            b.push_back(x);
        }
    }
    return b;
}

List Unique(int length)
{
    List v(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    return v;
}

struct Shape {
    const char* name;
    int rounds;
    std::function<Pair(std::mt19937&, int round)> make;
};

// Two unrelated texts: each side's own values (nearly all once) between values that both have,
// a few of them very often, others now and then; common: the share of those in percent.
Pair Unrelated(std::mt19937& rng, int length1, int length2, int common)
{
    Pair p;
    std::uint32_t own = 1000;
    for (auto [side, length] : {std::pair{&p.a, length1}, std::pair{&p.b, length2}})
        for (int i = 0; i < length; ++i) {
            if (static_cast<int>(rng() % 100) < common) {
                const std::uint32_t r = rng() % 100;
                side->push_back(r < 40 ? 0 : r < 65 ? 1 : r < 80 ? 2 : 3 + r % 9);
            } else {
                side->push_back(rng() % 50 == 0 ? 500 + rng() % 5 : own++);
            }
        }
    return p;
}

const Shape Shapes[] = {
    {"repetitive, few distinct values", 300,
     [](std::mt19937& rng, int round) {
         const int distinct = 2 + round % 19;
         return Pair{Random(rng, static_cast<int>(rng() % 700), distinct),
                     Random(rng, static_cast<int>(rng() % 700), distinct)};
     }},
    {"scattered changes over unique lines", 150,
     [](std::mt19937& rng, int round) {
         std::uint32_t fresh = 1u << 20;
         const List a = Unique(50 + static_cast<int>(rng() % 3000));
         return Pair{a, Scatter(rng, a, 4 + round % 60, fresh)};
     }},
    {"difference of the lengths odd, even, negative", 240,
     [](std::mt19937& rng, int round) {
         static const int deltas[] = {-33, -17, -2, -1, 0, 1, 2, 3, 16, 31};
         const int m = static_cast<int>(rng() % 400);
         const int n = std::max(0, m + deltas[round % 10]);
         const int distinct = 2 + round % 7;
         return Pair{Random(rng, m, distinct), Random(rng, n, distinct)};
     }},
    {"an empty side or one element", 200,
     [](std::mt19937& rng, int round) {
         const int small = round % 2; // 0 or 1 element
         const int other = static_cast<int>(rng() % 200);
         const int distinct = 1 + round % 5;
         Pair p{Random(rng, small, distinct), Random(rng, other, distinct)};
         if (round % 4 >= 2)
             std::swap(p.a, p.b);
         return p;
     }},
    {"long equal runs among repetitive noise", 120,
     [](std::mt19937& rng, int round) {
         // snakes far longer than a group of diagonals, and indices too far apart for one
         // window of 32 elements
         std::uint32_t fresh = 1u << 20;
         List a = Random(rng, 200, 3 + round % 5);
         const List run = Unique(100 + static_cast<int>(rng() % 400));
         a.insert(a.begin() + static_cast<std::ptrdiff_t>(rng() % a.size()), run.begin(), run.end());
         List b = Scatter(rng, a, 3 + round % 10, fresh);
         const List noise = Random(rng, static_cast<int>(rng() % 300), 3);
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(rng() % (b.size() + 1)), noise.begin(), noise.end());
         return Pair{a, b};
     }},
    {"unrelated texts sharing short lines", 60,
     [](std::mt19937& rng, int round) {
         const int m = 1 + static_cast<int>(rng() % 1500);
         const int n = round % 3 == 0 ? m : 1 + static_cast<int>(rng() % 1500);
         return Unrelated(rng, m, n, 5 + 10 * (round % 8));
     }},
    {"tiny lists", 2000,
     [](std::mt19937& rng, int round) {
         const int distinct = 1 + round % 4;
         return Pair{Random(rng, static_cast<int>(rng() % 9), distinct),
                     Random(rng, static_cast<int>(rng() % 9), distinct)};
     }},
    {"blocks of each side's own between shared runs", 80,
     [](std::mt19937& rng, int round) {
         Pair p;
         std::uint32_t own = 1000;
         for (int piece = 0; piece < 30; ++piece) {
             const List shared = Random(rng, static_cast<int>(rng() % 20), 2 + round % 5);
             p.a.insert(p.a.end(), shared.begin(), shared.end());
             p.b.insert(p.b.end(), shared.begin(), shared.end());
             for (unsigned i = rng() % 40; i > 0; --i)
                 p.a.push_back(rng() % 3 ? own++ : rng() % 4);
             for (unsigned j = rng() % 40; j > 0; --j)
                 p.b.push_back(rng() % 3 ? own++ : rng() % 4);
         }
         return p;
     }},
};

// Where the records of the middle snakes from rows (forced on every range, or weighed after a
// few plain steps) and those of the plain loop differ, or "".
std::string RowsAgainstPlain(const List& a, const List& b)
{
    TNDDiff plain;
    plain.SetTuning(TTuning::Plain());
    if (!plain.Execute(a, b))
        return "the plain run was refused";
    TTuning always = TTuning::Plain();
    always.ndRows = TUse::Always;
    TTuning early = TTuning::Plain();
    early.ndRowsFrom = 0;
    early.ndRowsAfter = 1;
    early.ndRowsWordCost = 0;
    early.ndRowsSetAside = 0;
    early.ndRows = TUse::Auto;
    for (const TTuning& tuning : {always, early, TTuning{}}) {
        TNDDiff rows;
        rows.SetTuning(tuning);
        if (!rows.Execute(a, b))
            return "a run was refused";
        if (std::string d = enginechecks::RecordsDifference(plain, rows); !d.empty())
            return (tuning.ndRows == TUse::Always ? "always: " : tuning.ndRowsAfter == 1 ? "early: " : "default: ") + d;
    }
    return "";
}

} // namespace

TEST(NDSteps, VectorStepsGiveTheRecordsOfThePlainLoop)
{
    // 16 diagonals a step with AVX-512, 8 with AVX2
    if (!TNDDiff::VectorStepsAvailable())
        GTEST_SKIP() << "this processor has neither AVX-512 nor AVX2: the plain loop is the only one";
    RecordProperty("lanes", TNDDiff::VectorStepLanes());
    for (const Shape& shape : Shapes) {
        std::mt19937 rng(20261216);
        for (int round = 0; round < shape.rounds; ++round) {
            const Pair p = shape.make(rng, round);
            ASSERT_EQ(VectorAgainstPlain(p.a, p.b), "")
                << shape.name << ", round " << round << " (" << p.a.size() << " x " << p.b.size() << ")";
        }
    }
}

TEST(NDSteps, BothStepsFindTheMostMatches)
{
    // the plain loop is what a processor without AVX2 runs: forced here, on the inputs the
    // matches of which are known
    for (const bool vectorSteps : {false, true}) {
        std::mt19937 rng(5);
        for (int round = 0; round < 40; ++round) {
            std::uint32_t fresh = 1u << 20;
            const List a = Unique(100 + static_cast<int>(rng() % 2000));
            const List b = Scatter(rng, a, 5 + round % 20, fresh);
            // with unique values on both sides the most matches are the elements b kept from a
            const auto kept =
                static_cast<int>(std::count_if(b.begin(), b.end(), [](std::uint32_t x) { return x < (1u << 20); }));
            TNDDiff nd;
            nd.SetTuning({.vectorSteps = vectorSteps});
            ASSERT_TRUE(nd.Execute(a, b));
            auto equalAt = [&](int i, int j) {
                return a[static_cast<std::size_t>(i)] == b[static_cast<std::size_t>(j)];
            };
            ASSERT_EQ(
                enginechecks::AlignmentFault(nd, static_cast<int>(a.size()), static_cast<int>(b.size()), 0, equalAt),
                "");
            ASSERT_EQ(nd.DiffStats().matches, kept) << "round " << round;
        }
    }
}

TEST(NDSteps, MiddleSnakesFromRowsGiveTheRecordsOfThePlainLoop)
{
    for (const Shape& shape : Shapes) {
        std::mt19937 rng(20270102);
        for (int round = 0; round < shape.rounds; ++round) {
            const Pair p = shape.make(rng, round);
            ASSERT_EQ(RowsAgainstPlain(p.a, p.b), "")
                << shape.name << ", round " << round << " (" << p.a.size() << " x " << p.b.size() << ")";
        }
    }
}

TEST(NDSteps, RowsOnUnrelatedTextsShowProgressAndCanBeCancelled)
{
    // the default tuning takes the rows on these: the hook sees the progress rise, and a cancel
    // from it ends the run with an empty engine that can run again
    std::mt19937 rng(34);
    const Pair p = Unrelated(rng, 30000, 29000, 30);
    TNDDiff plain;
    plain.SetTuning({.ndRows = TUse::Never});
    ASSERT_TRUE(plain.Execute(p.a, p.b));
    TNDDiff diff;
    std::vector<double> seen;
    diff.SetProcessMessages([&] { seen.push_back(diff.Progress()); });
    ASSERT_TRUE(diff.Execute(p.a, p.b));
    EXPECT_EQ(enginechecks::RecordsDifference(plain, diff), "");
    ASSERT_GE(seen.size(), 3u);
    std::size_t rises = 0;
    for (std::size_t i = 1; i < seen.size(); ++i)
        rises += seen[i] > seen[i - 1];
    EXPECT_GT(rises, seen.size() * 3 / 4);
    EXPECT_LT(seen.front(), 0.1);
    EXPECT_GT(seen.back(), 0.8);
    EXPECT_LE(seen.back(), 1.0);
    for (const std::size_t callsBefore : {std::size_t{0}, seen.size() / 2}) {
        std::size_t calls = 0;
        diff.SetProcessMessages([&] {
            if (calls++ == callsBefore)
                diff.Cancel();
        });
        EXPECT_FALSE(diff.Execute(p.a, p.b));
        EXPECT_EQ(diff.Count(), 0);
    }
    diff.SetProcessMessages({});
    ASSERT_TRUE(diff.Execute(p.a, p.b));
    EXPECT_EQ(enginechecks::RecordsDifference(plain, diff), "");
}

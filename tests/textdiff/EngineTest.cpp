// Alignments of both engines on small inputs, list and character mode.

#include "support/EngineChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace textdiff;
using namespace testsupport;

namespace {

// Pins down the exact records and counters that TNPDiff and TNDDiff give for short inputs, then
// checks how TDiff, which holds both engines, behaves around a run. The table tests turn strings
// into value lists, execute a fresh engine per row and compare its records as text: N for a match,
// M for a modify, D for a delete, A for an add. The later tests need inputs large enough for the
// hook to be called during the search, which Busy builds. They compare a disturbed run with an
// undisturbed one, so they hold no expected list of thousands of records.
struct Case {
    const char* first;
    const char* second;
    const char* records;
    const char* counters; // matches/adds/deletes/modifies
};

// The engine type is a parameter, so one loop serves both tables although the expected alignments
// differ. The checks are EXPECT, not ASSERT: a failing row is reported and the rows after it still
// run.
template <class Engine> void RunTable(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " vs " + c.second);
        Engine engine;
        const auto a = Values(c.first), b = Values(c.second);
        EXPECT_TRUE(engine.Execute(a, b));
        EXPECT_EQ(Describe(engine), c.records);
        EXPECT_EQ(Counters(engine.DiffStats()), c.counters);
    }
}

} // namespace

TEST(SequenceComparison, ListModeAlignments)
{
    // The counters can be checked against the lengths: matches + deletes + modifies is the first
    // length, matches + adds + modifies the second. For "xab" and "aby" that is 2+1+0 = 3 and
    // 2+1+0 = 3.
    RunTable<TNPDiff>({
        {"", "", "", "0/0/0/0"},
        {"", "abc", "A(>0) A(>1) A(>2)", "0/3/0/0"},
        {"abc", "", "D(0) D(1) D(2)", "0/0/3/0"},
        {"abc", "abc", "N(0,0) N(1,1) N(2,2)", "3/0/0/0"},
        {"abc", "axc", "N(0,0) M(1,1) N(2,2)", "2/0/0/1"},
        {"xab", "aby", "D(0) N(1,0) N(2,1) A(>2)", "2/1/1/0"},
        {"a", "aa", "N(0,0) A(>1)", "1/1/0/0"},
        // the two a's are not matched: this engine does not always find the most matches
        {"abb", "ccca", "M(0,0) M(1,1) M(2,2) A(>3)", "0/1/0/3"},
        // the pairing step joined two equal values; the merge check makes them a match
        {"abbaa", "cccacc", "M(0,0) M(1,1) M(2,2) N(3,3) M(4,4) A(>5)", "1/1/0/4"},
    });
}

TEST(DifferenceAlgorithm, ListModeAlignments)
{
    // Several rows repeat inputs of the other table with different results, so the two tables
    // can't be merged. "abb" against "ccca" here keeps the one possible match and pays with three
    // adds and two deletes, where the other engine pairs everything into three modifies and one
    // add.
    RunTable<TNDDiff>({
        {"", "", "", "0/0/0/0"},
        {"", "abc", "A(>0) A(>1) A(>2)", "0/3/0/0"},
        {"abc", "", "D(0) D(1) D(2)", "0/0/3/0"},
        {"abc", "abc", "N(0,0) N(1,1) N(2,2)", "3/0/0/0"},
        {"a", "aa", "A(>0) N(0,1)", "1/1/0/0"},
        {"abb", "ccca", "A(>0) A(>1) A(>2) N(0,3) D(1) D(2)", "1/3/2/0"},
        {"abcabba", "cbabac", "D(0) D(1) N(2,0) D(3) N(4,1) A(>2) N(5,3) N(6,4) A(>5)", "4/2/3/0"},
        {"abbaa", "cccacc", "M(0,0) M(1,1) M(2,2) D(3) N(4,3) A(>4) A(>5)", "1/2/1/3"},
        {"abc", "axc", "N(0,0) M(1,1) N(2,2)", "2/0/0/1"},
    });
}

TEST(Engines, OtherSideIndexOfAddAndDeleteRecords)
{
    // an add record carries the running first-list position, a delete the second-list one
    const auto empty = Values(""), three = Values("abc");
    for (const bool nd : {false, true}) {
        SCOPED_TRACE(nd ? "ND" : "NP");
        TDiff diff;
        const TDiffAlgorithm alg = nd ? algND : algNP;
        // With an empty first list no position has been passed, so all three adds carry -1. The
        // next run on the same object replaces these records and checks the mirrored case.
        diff.Execute(empty, three, alg);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(diff.Compares(i).oldIndex1, -1);
        diff.Execute(three, empty, alg);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(diff.Compares(i).oldIndex2, -1);
    }
    TNDDiff nd;
    const auto a = Values("abbaa"), b = Values("cccacc");
    nd.Execute(a, b);
    EXPECT_EQ(nd.Compares(3).Kind, ckDelete);
    EXPECT_EQ(nd.Compares(3).oldIndex2, -1); // appended before the pairing moved R on
    TNPDiff np;
    const auto x = Values("xab"), y = Values("aby");
    np.Execute(x, y);
    // The records are D(0) N(1,0) N(2,1) A(>2), so record 3 is the add, and the last first-list
    // position passed before it is 2.
    EXPECT_EQ(np.Compares(3).oldIndex1, 2); // the add after the matches
}

TEST(Engines, RecordValues)
{
    TNPDiff np;
    const auto a = Values("abc"), b = Values("axc");
    np.Execute(a, b);
    EXPECT_EQ(np.Compares(1).int1, 'b');
    EXPECT_EQ(np.Compares(1).int2, 'x');
    EXPECT_EQ(np.Compares(2).int1, 'c');
    EXPECT_EQ(np.Compares(2).int2, 'c');
    const auto e = Values(""), f = Values("ab");
    np.Execute(e, f);
    // Record 1 is the second add. It has no first-list element, so int1 is 0, which alone can't be
    // told from a real value 0; Kind decides.
    EXPECT_EQ(np.Compares(1).int1, 0u);
    EXPECT_EQ(np.Compares(1).int2, 'b');
}

TEST(Engines, CharacterMode)
{
    struct CharCase {
        bool nd;
        const char16_t* s1;
        const char16_t* s2;
        bool ignoreCase;
        const char* records;
    };
    // Positions in character mode count from 1, while list mode counts from 0: the first pair is
    // (1,1) here and (0,0) in the tables above.
    const CharCase cases[] = {
        {true, u"Hello", u"hello", false, "M(1,1) N(2,2) N(3,3) N(4,4) N(5,5)"},
        {true, u"Hello", u"hello", true, "N(1,1) N(2,2) N(3,3) N(4,4) N(5,5)"},
        {false, u"Hello", u"hello", false, "M(1,1) N(2,2) N(3,3) N(4,4) N(5,5)"},
        {false, u"Hello", u"hello", true, "N(1,1) N(2,2) N(3,3) N(4,4) N(5,5)"},
        {false, u"abc", u"axc", false, "N(1,1) M(2,2) N(3,3)"},
        {true, u"", u"ab", false, "A(>1) A(>2)"},
        {false, u"ab", u"", false, "D(1) D(2)"},
        {true, u"", u"", false, ""},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(std::string(c.nd ? "ND " : "NP ") + c.records);
        TDiff diff;
        EXPECT_TRUE(diff.Execute(c.s1, c.s2, c.nd ? algND : algNP, c.ignoreCase));
        EXPECT_EQ(Describe(diff), c.records);
    }
    TDiff diff;
    diff.Execute(u"Hello", u"hello", algND, false);
    // The index given to Compares still counts from 0, so record 0 holds the characters at
    // position 1. Both sides keep their own character, 'H' and 'h'.
    EXPECT_EQ(diff.Compares(0).chr1, u'H');
    EXPECT_EQ(diff.Compares(0).chr2, u'h');
    EXPECT_EQ(diff.Compares(4).chr2, u'o');
}

TEST(DiffFacade, EachEngineKeepsItsOwnResults)
{
    TDiff diff;
    const auto a = Values("a"), b = Values("aa");
    EXPECT_TRUE(diff.Execute(a, b, algND));
    EXPECT_EQ(Describe(diff), "A(>0) N(0,1)");
    diff.SetDiffAlgorithm(algNP);
    EXPECT_EQ(diff.Count(), 0); // the NP engine has not run yet
    EXPECT_TRUE(diff.Execute(a, b, algNP));
    EXPECT_EQ(Describe(diff), "N(0,0) A(>1)");
    diff.SetDiffAlgorithm(algND);
    EXPECT_EQ(Describe(diff), "A(>0) N(0,1)");
    // Clear empties only the engine selected at that moment, here ND. The two NP records from the
    // earlier run are still there after switching back.
    diff.Clear();
    EXPECT_EQ(diff.Count(), 0);
    diff.SetDiffAlgorithm(algNP);
    EXPECT_EQ(diff.Count(), 2);
}

TEST(DiffFacade, ComparesOutOfRangeThrows)
{
    TDiff diff;
    const auto a = Values("ab"), b = Values("ab");
    // Two equal values give two records, so 0 and 1 are the valid indexes and 2 is the first one
    // past the end.
    diff.Execute(a, b, algNP);
    EXPECT_THROW(diff.Compares(2), std::out_of_range);
    EXPECT_THROW(diff.Compares(-1), std::out_of_range);
    EXPECT_NO_THROW(diff.Compares(1));
}

namespace {

// Inputs that keep an engine busy long enough to call the hook: one value in common, in the
// middle, so that the band search has to sweep far (with nothing in common the engines do
// not search at all).
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> Busy(int n)
{
    std::vector<std::uint32_t> a, b;
    for (int i = 0; i < n; ++i) {
        a.push_back(static_cast<std::uint32_t>(2 * i));
        b.push_back(static_cast<std::uint32_t>(2 * i + 1));
    }
    // Evens on one side and odds on the other share nothing until this line. For n = 3000 it sets
    // b[1500] to 3000, the value of a[1500]. n must be at least 1, or the index is outside the
    // empty lists.
    b[static_cast<std::size_t>(n / 2)] = a[static_cast<std::size_t>(n / 2)];
    return {a, b};
}

} // namespace

TEST(DiffFacade, HookCanNeitherNestNorBreakARun)
{
    const auto [a, b] = Busy(3000);
    for (const TDiffAlgorithm alg : {algNP, algND}) {
        SCOPED_TRACE(alg == algNP ? "NP" : "ND");
        TDiff undisturbed;
        undisturbed.Execute(a, b, alg);
        TDiff diff;
        int calls = 0;
        // Starts as true so that the check below fails unless the hook ran and its inner Execute
        // returned false.
        bool nested = true;
        diff.SetProcessMessages([&] {
            ++calls;
            nested = diff.Execute(a, b, alg);
        });
        EXPECT_TRUE(diff.Execute(a, b, alg));
        EXPECT_GT(calls, 0);
        EXPECT_FALSE(nested);
        EXPECT_FALSE(diff.Cancelled());
        EXPECT_EQ(enginechecks::RecordsDifference(diff, undisturbed), "");
        // The shared value sits at index 1500 on both sides, so 1500 pairs before it and 1499
        // after it become modifies: 2999 in all.
        EXPECT_EQ(Counters(diff.DiffStats()), "1/0/0/2999");
        EXPECT_FALSE(diff.Executing());
    }
}

TEST(DiffFacade, CancelFromTheHookLeavesAnEmptyEngine)
{
    const auto [a, b] = Busy(3000);
    for (const TDiffAlgorithm alg : {algNP, algND}) {
        SCOPED_TRACE(alg == algNP ? "NP" : "ND");
        TDiff undisturbed;
        undisturbed.Execute(a, b, alg);
        TDiff diff;
        diff.SetProcessMessages([&] { diff.Cancel(); });
        EXPECT_TRUE(diff.Execute(a, b, alg)); // the facade reports cancellation only through Cancelled
        EXPECT_TRUE(diff.Cancelled());
        EXPECT_EQ(diff.Count(), 0);
        EXPECT_EQ(Counters(diff.DiffStats()), "0/0/0/0");
        // a new run clears the flag
        diff.SetProcessMessages({});
        // The hook had to be removed first, since it would cancel this run too. The full records
        // show that nothing of the cancelled run is left in the engine.
        EXPECT_TRUE(diff.Execute(a, b, alg));
        EXPECT_FALSE(diff.Cancelled());
        EXPECT_EQ(enginechecks::RecordsDifference(diff, undisturbed), "");
    }
}

TEST(DiffFacade, CancelBeforeARunHasNoEffect)
{
    TDiff diff;
    diff.Cancel();
    const auto a = Values("abc"), b = Values("axc");
    // A Cancel issued while nothing runs is forgotten when Execute starts, so the run gives its
    // full three records.
    EXPECT_TRUE(diff.Execute(a, b, algNP));
    EXPECT_FALSE(diff.Cancelled());
    EXPECT_EQ(diff.Count(), 3);
}

TEST(DifferenceAlgorithm, RefusesInputsBeyondTheDiagonalRange)
{
    // One element more than MaxDiagonal. The cast comes before the addition, so the sum is formed
    // in std::size_t.
    std::vector<std::uint32_t> big(static_cast<std::size_t>(MaxDiagonal) + 1);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint32_t>(i);
    const std::vector<std::uint32_t> small{0xFFFFFFFFu};
    TDiff diff;
    EXPECT_THROW(diff.Execute(big, small, algND), EDiffTooLarge);
    // The exception leaves Execute early, yet the running state must be reset; otherwise the next
    // Execute on this object would be refused as a nested one.
    EXPECT_FALSE(diff.Executing());
    const std::vector<std::uint32_t> a{1, 2}, b{1, 3};
    EXPECT_TRUE(diff.Execute(a, b, algND)); // a failed run leaves the component usable
}

// Random inputs over a small alphabet: every run must describe a complete alignment.

#include "support/EngineChecks.h"
#include "support/TestSupport.h"
#include "textdiff/RowCut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <tuple>

using namespace textdiff;

namespace {

int LcsLength(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::vector<int> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

std::vector<std::uint32_t> RandomList(std::mt19937& rng, int maxLen, int alphabet)
{
    std::vector<std::uint32_t> v(rng() % static_cast<unsigned>(maxLen + 1));
    for (auto& x : v)
        x = rng() % static_cast<unsigned>(alphabet);
    return v;
}

} // namespace

TEST(EngineProperties, ListModeAlignmentsAreCompleteAndNDFindsTheLcs)
{
    std::mt19937 rng(20261215);
    for (int round = 0; round < 4000; ++round) {
        const int alphabet = 2 + round % 4;
        const int maxLen = round % 10 == 0 ? 60 : 14;
        const auto a = RandomList(rng, maxLen, alphabet);
        const auto b = RandomList(rng, maxLen, alphabet);
        const int m = static_cast<int>(a.size()), n = static_cast<int>(b.size());
        auto equalAt = [&](int i, int j) { return a[static_cast<std::size_t>(i)] == b[static_cast<std::size_t>(j)]; };
        const int lcs = LcsLength(a, b);

        TNPDiff np;
        ASSERT_TRUE(np.Execute(a, b));
        ASSERT_EQ(enginechecks::AlignmentFault(np, m, n, 0, equalAt), "") << "NP round " << round;
        ASSERT_LE(np.DiffStats().matches, lcs);

        TNDDiff nd;
        ASSERT_TRUE(nd.Execute(a, b));
        ASSERT_EQ(enginechecks::AlignmentFault(nd, m, n, 0, equalAt), "") << "ND round " << round;
        ASSERT_EQ(nd.DiffStats().matches, lcs) << "ND round " << round;
    }
}

TEST(EngineProperties, CharacterModeAlignmentsAreComplete)
{
    std::mt19937 rng(7);
    const char16_t letters[] = u"aAbBc";
    for (int round = 0; round < 3000; ++round) {
        std::u16string s1(rng() % 16, u'a'), s2(rng() % 16, u'a');
        for (auto& c : s1)
            c = letters[rng() % 5];
        for (auto& c : s2)
            c = letters[rng() % 5];
        const bool ignoreCase = round % 2 == 1;
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        auto equalAt = [&](int i, int j) {
            const char16_t c1 = s1[static_cast<std::size_t>(i - 1)], c2 = s2[static_cast<std::size_t>(j - 1)];
            return ignoreCase ? lower(c1) == lower(c2) : c1 == c2;
        };
        const int m = static_cast<int>(s1.size()), n = static_cast<int>(s2.size());
        for (const TDiffAlgorithm alg : {algNP, algND}) {
            TDiff diff;
            ASSERT_TRUE(diff.Execute(s1, s2, alg, ignoreCase));
            ASSERT_EQ(enginechecks::AlignmentFault(diff, m, n, 1, equalAt), "")
                << (alg == algND ? "ND " : "NP ") << round;
        }
    }
}

namespace {

// Runs an engine with ranges that share no value solved directly (mode Always) and by the
// band search (Never); gives where the two disagree.
template <class Engine, class... Inputs> std::string DirectAgainstBandSearch(const Inputs&... inputs)
{
    Engine direct, searched;
    direct.SetTuning({.disjoint = TUse::Always});
    searched.SetTuning({.disjoint = TUse::Never});
    if (!direct.Execute(inputs...) || !searched.Execute(inputs...))
        return "a run was refused";
    return enginechecks::RecordsDifference(direct, searched);
}

} // namespace

TEST(EngineProperties, RangesWithoutACommonValueGiveTheRecordsOfTheBandSearch)
{
    // every pair of lengths up to 200 x 200: the records of such a range depend on nothing else
#ifdef NDEBUG
    constexpr int Largest = 200;
#else
    constexpr int Largest = 64; // unoptimised (sanitizer) builds look for memory faults, at a fraction of the time
#endif
    std::vector<std::uint32_t> a, b;
    for (int i = 0; i < Largest; ++i) {
        a.push_back(static_cast<std::uint32_t>(i));
        b.push_back(static_cast<std::uint32_t>(Largest + i));
    }
    for (int m = 0; m <= Largest; ++m) {
        for (int n = 0; n <= Largest; ++n) {
            const std::span<const std::uint32_t> first(a.data(), static_cast<std::size_t>(m));
            const std::span<const std::uint32_t> second(b.data(), static_cast<std::size_t>(n));
            ASSERT_EQ(DirectAgainstBandSearch<TNPDiff>(first, second), "") << "NP " << m << " x " << n;
            ASSERT_EQ(DirectAgainstBandSearch<TNDDiff>(first, second), "") << "ND " << m << " x " << n;
        }
    }
}

TEST(EngineProperties, DirectlySolvedRangesInContextGiveTheRecordsOfTheBandSearch)
{
    // blocks without a common value between shared lines and noise over a small alphabet: the
    // direct solution must also fit the records around it (the pairing into modify records)
    std::mt19937 rng(31);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint32_t> a, b;
        std::u16string s1, s2;
        const int pieces = 1 + static_cast<int>(rng() % 6);
        for (int p = 0; p < pieces; ++p) {
            switch (rng() % 3) {
            case 0: { // a shared value
                const std::uint32_t v = rng() % 3;
                a.push_back(v);
                b.push_back(v);
                break;
            }
            case 1: { // values of each side's own
                const unsigned m = rng() % 40, n = rng() % 40;
                for (unsigned i = 0; i < m; ++i)
                    a.push_back(10 + rng() % 5);
                for (unsigned j = 0; j < n; ++j)
                    b.push_back(20 + rng() % 5);
                break;
            }
            default: // noise that may match anything
                for (unsigned i = rng() % 6; i > 0; --i)
                    a.push_back(rng() % 4);
                for (unsigned j = rng() % 6; j > 0; --j)
                    b.push_back(rng() % 4);
            }
        }
        ASSERT_EQ(DirectAgainstBandSearch<TNPDiff>(a, b), "") << "NP round " << round;
        ASSERT_EQ(DirectAgainstBandSearch<TNDDiff>(a, b), "") << "ND round " << round;
        // the same as characters; upper and lower case letters share a class with ignore case
        for (const std::uint32_t v : a)
            s1.push_back(static_cast<char16_t>((v % 2 ? u'a' : u'A') + v));
        for (const std::uint32_t v : b)
            s2.push_back(static_cast<char16_t>((v % 2 ? u'A' : u'a') + v));
        const bool ignoreCase = round % 2 == 1;
        ASSERT_EQ(DirectAgainstBandSearch<TNPDiff>(std::u16string_view(s1), std::u16string_view(s2), ignoreCase), "")
            << "NP characters, round " << round;
        ASSERT_EQ(DirectAgainstBandSearch<TNDDiff>(std::u16string_view(s1), std::u16string_view(s2), ignoreCase), "")
            << "ND characters, round " << round;
    }
}

namespace {

// Lines of a long text with changes scattered over it: runs of own values on each side between
// long shared stretches, and now and then a value repeated on the other side.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> ScatteredChanges(std::mt19937& rng, int length,
                                                                                   int changePercent)
{
    std::vector<std::uint32_t> a, b;
    std::uint32_t next = 0;
    while (static_cast<int>(a.size()) < length) {
        const std::uint32_t v = next++;
        if (static_cast<int>(rng() % 100) >= changePercent) {
            a.push_back(v);
            b.push_back(v);
            continue;
        }
        switch (rng() % 4) {
        case 0: // replaced
            a.push_back(v);
            b.push_back(1000000 + v);
            break;
        case 1: // deleted
            a.push_back(v);
            break;
        case 2: // inserted
            b.push_back(2000000 + v);
            break;
        default: // a copy of an earlier value
            a.push_back(v);
            b.push_back(v / 2);
        }
    }
    return {a, b};
}

} // namespace

TEST(EngineProperties, SearchingAheadOnASecondThreadGivesTheSameRecords)
{
    // the second thread finds the cuts of ranges that the work list reaches later; every cut
    // depends on nothing but its range, so the records are those of one thread
    std::mt19937 rng(20261216);
#ifdef NDEBUG
    constexpr int Rounds = 400;
#else
    constexpr int Rounds = 60;
#endif
    for (int round = 0; round < Rounds; ++round) {
        const int length = 50 + static_cast<int>(rng() % 3000);
        auto [a, b] = ScatteredChanges(rng, length, 1 + round % 30);
        if (round % 3 == 0) // and small alphabets, where ranges share values everywhere
            for (auto* side : {&a, &b})
                for (std::uint32_t& v : *side)
                    v %= 3 + static_cast<std::uint32_t>(round % 5);
        TNPDiff alone, helped, many;
        alone.SetTuning({.secondThread = TUse::Never});
        helped.SetTuning({.secondThread = TUse::Always, .aheadThreads = 1});
        // several threads ahead, ranges cut and ranges solved whole among them
        many.SetTuning({.secondThread = TUse::Always, .aheadFrom = 64, .aheadThreads = 4, .aheadWhole = 2});
        ASSERT_TRUE(alone.Execute(a, b));
        ASSERT_TRUE(helped.Execute(a, b));
        ASSERT_TRUE(many.Execute(a, b));
        ASSERT_EQ(enginechecks::RecordsDifference(alone, helped), "") << "round " << round;
        ASSERT_EQ(enginechecks::RecordsDifference(alone, many), "") << "round " << round;
    }
    // and with the default threshold, on lists long enough for it
    auto [a, b] = ScatteredChanges(rng, 60000, 3);
    TNPDiff alone, helped;
    alone.SetTuning({.secondThread = TUse::Never});
    ASSERT_TRUE(alone.Execute(a, b));
    ASSERT_TRUE(helped.Execute(a, b));
    EXPECT_EQ(enginechecks::RecordsDifference(alone, helped), "");
}

TEST(EngineProperties, AnExceptionFromTheHookLeavesNoThreadBehind)
{
    // a search shared by the two threads, left by an exception from the caller's hook: the run
    // must end (the second thread is released and joined) and the engine be usable again
    std::mt19937 rng(11);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::uint32_t> a(6000), b(6000);
        for (auto& v : a)
            v = rng() % 4;
        for (auto& v : b)
            v = rng() % 4;
        TNPDiff diff;
        diff.SetTuning({.disjoint = TUse::Never, .secondThread = TUse::Always});
        diff.SetProcessMessages([] { throw std::runtime_error("stop"); });
        EXPECT_THROW(diff.Execute(a, b), std::runtime_error);
        diff.SetProcessMessages({});
        EXPECT_TRUE(diff.Execute(a, b));
    }
}

TEST(EngineProperties, CancelWhileSearchingAheadLeavesAnEmptyEngine)
{
    // two lists that share a few values only: long band searches, with checks on the way
    std::vector<std::uint32_t> a, b;
    for (std::uint32_t i = 0; i < 4000; ++i) {
        a.push_back(2 * i);
        b.push_back(i % 1000 == 500 ? 2 * i : 2 * i + 1);
    }
    TNPDiff undisturbed;
    undisturbed.SetTuning({.secondThread = TUse::Never});
    ASSERT_TRUE(undisturbed.Execute(a, b));
    // the first call comes from the band search or from waiting for the second thread
    for (int round = 0; round < 3; ++round) {
        TNPDiff diff;
        // the plain sweeps: by events the second thread can find the first cut before the work
        // list asks, and the parts are then too short for a call (BandEvents tests that case)
        diff.SetTuning({.events = TUse::Never, .secondThread = TUse::Always});
        diff.SetProcessMessages([&] { diff.Cancel(); });
        EXPECT_FALSE(diff.Execute(a, b));
        EXPECT_TRUE(diff.Cancelled());
        EXPECT_EQ(diff.Count(), 0);
        // the next run is complete again
        diff.SetProcessMessages({});
        ASSERT_TRUE(diff.Execute(a, b));
        EXPECT_EQ(enginechecks::RecordsDifference(diff, undisturbed), "");
    }
}

TEST(EngineProperties, BoundsOnTheFewestChangesHoldThoseOfTheLongestCommonSubsequence)
{
    // the planner declines or takes the rows on these bounds without a sample: the range's
    // fewest deletions (insertions where the first side is the longer) must lie between them,
    // on lists of few values, of many with repeats, and of unique lines with edits, where both
    // are exact; ranges of one prepared pair checked in turn, as the planner does
    std::mt19937 rng(20270102);
    for (int round = 0; round < 600; ++round) {
        const int kind = round % 3;
        std::vector<std::uint32_t> a, b;
        if (kind == 2) { // unique lines, some deleted and some new ones inserted
            const int n = 1 + static_cast<int>(rng() % 120);
            std::uint32_t fresh = 1000;
            for (int i = 0; i < n; ++i) {
                a.push_back(static_cast<std::uint32_t>(i));
                if (rng() % 8 != 0)
                    b.push_back(static_cast<std::uint32_t>(i));
                if (rng() % 6 == 0)
                    b.push_back(fresh++);
            }
        } else {
            a = RandomList(rng, 90, kind == 0 ? 2 + round % 4 : 40);
            b = RandomList(rng, 90, kind == 0 ? 2 + round % 4 : 40);
        }
        const TListAccess acc(a, b);
        TCommonValues common;
        common.Prepare(acc);
        for (int range = 0; range < 4; ++range) {
            const auto pick = [&](std::size_t size, std::int32_t& offset, std::int32_t& length) {
                offset = range == 0 || size == 0 ? 0 : static_cast<std::int32_t>(rng() % size);
                const auto rest = static_cast<std::int32_t>(size) - offset;
                length = range == 0 ? rest : static_cast<std::int32_t>(rng() % static_cast<unsigned>(rest + 1));
            };
            std::int32_t o1, o2, M, N;
            pick(a.size(), o1, M);
            pick(b.size(), o2, N);
            const std::vector<std::uint32_t> partA(a.begin() + o1, a.begin() + o1 + M);
            const std::vector<std::uint32_t> partB(b.begin() + o2, b.begin() + o2 + N);
            const std::int32_t fewest = std::min(M, N) - LcsLength(partA, partB);
            const TCommonValues::TChangeBounds bounds = common.FewestChangesBounds(o1, o2, M, N);
            ASSERT_LE(bounds.low, fewest) << "round " << round << " range " << range;
            ASSERT_GE(bounds.high, fewest) << "round " << round << " range " << range;
            if (kind == 2 && range == 0) {
                ASSERT_EQ(bounds.low, fewest) << "round " << round;
                ASSERT_EQ(bounds.high, fewest) << "round " << round;
            }
        }
    }
}

TEST(EngineProperties, BoundsOnTheFewestChangesHoldForValuesRepeatedBeyondTheirCounts)
{
    // the counts stop at 65,535: a value repeated more often on either side still gives bounds
    // around the fewest changes (here the longest common subsequence is the shorter run)
    struct TCase {
        std::size_t repeats1, repeats2;
    };
    for (const TCase& c : {TCase{70000, 66000}, TCase{66000, 70000}, TCase{70000, 10}, TCase{10, 70000},
                           TCase{65535, 65536}, TCase{131072, 131073}}) {
        std::vector<std::uint32_t> a(c.repeats1, 7), b(c.repeats2, 7);
        a.push_back(1); // one value on each side of its own
        b.insert(b.begin(), 2);
        const TListAccess acc(a, b);
        TCommonValues common;
        common.Prepare(acc);
        const auto M = static_cast<std::int32_t>(a.size()), N = static_cast<std::int32_t>(b.size());
        const std::int32_t fewest = std::min(M, N) - static_cast<std::int32_t>(std::min(c.repeats1, c.repeats2));
        const TCommonValues::TChangeBounds bounds = common.FewestChangesBounds(0, 0, M, N);
        EXPECT_LE(bounds.low, fewest) << c.repeats1 << " x " << c.repeats2;
        EXPECT_GE(bounds.high, fewest) << c.repeats1 << " x " << c.repeats2;
    }
}

TEST(EngineProperties, CutsFromRowsAreTheBandSearchCuts)
{
    // few distinct values, both lengths and length differences of either sign: every range
    // that the rows can answer gets the band search's cut, with and without the second thread
    std::mt19937 rng(20261217);
#ifdef NDEBUG
    constexpr int Rounds = 300;
#else
    constexpr int Rounds = 40;
#endif
    for (int round = 0; round < Rounds; ++round) {
        const int length1 = 20 + static_cast<int>(rng() % 1500);
        const int length2 = round % 4 == 0 ? length1 : 20 + static_cast<int>(rng() % 1500);
        const std::uint32_t distinct = 2 + static_cast<std::uint32_t>(round % 12);
        std::vector<std::uint32_t> a(static_cast<std::size_t>(length1)), b(static_cast<std::size_t>(length2));
        for (auto& v : a)
            v = rng() % distinct;
        for (auto& v : b)
            v = round % 5 == 0 ? 1000 + rng() % 7 : rng() % distinct; // sometimes no common value at all
        TNPDiff plain, rows, rowsHelped;
        plain.SetTuning({.rows = TUse::Never, .secondThread = TUse::Never});
        // the rows a word at a time, and eight words a step where the processor can
        const bool wide = round % 2 == 0;
        rows.SetTuning({.rows = TUse::Always, .wideRowSteps = wide, .secondThread = TUse::Never});
        rowsHelped.SetTuning({.rows = TUse::Always, .wideRowSteps = wide, .secondThread = TUse::Always});
        ASSERT_TRUE(plain.Execute(a, b));
        ASSERT_TRUE(rows.Execute(a, b));
        ASSERT_TRUE(rowsHelped.Execute(a, b));
        ASSERT_EQ(enginechecks::RecordsDifference(plain, rows), "") << "round " << round;
        ASSERT_EQ(enginechecks::RecordsDifference(plain, rowsHelped), "") << "round " << round;
    }
    // and with the default choice, on lists long enough for the rows to be taken
    std::vector<std::uint32_t> a(20000), b(19000);
    for (auto& v : a)
        v = rng() % 20;
    for (auto& v : b)
        v = rng() % 20;
    TNPDiff plain, chosen;
    plain.SetTuning({.rows = TUse::Never});
    ASSERT_TRUE(plain.Execute(a, b));
    ASSERT_TRUE(chosen.Execute(a, b));
    EXPECT_EQ(enginechecks::RecordsDifference(plain, chosen), "");
}

TEST(EngineProperties, CancelOrAnExceptionWhileRowsRunLeavesAUsableEngine)
{
    // the hook is called from the rows' first pass and from the pass that has a second thread
    // beside it: a cancel or an exception there must end the run and leave no thread behind
    std::mt19937 rng(5);
    std::vector<std::uint32_t> a(12000), b(11000);
    for (auto& v : a)
        v = rng() % 20;
    for (auto& v : b)
        v = rng() % 20;
    TNPDiff undisturbed;
    undisturbed.SetTuning({.rows = TUse::Never});
    ASSERT_TRUE(undisturbed.Execute(a, b));
    for (const int callsBefore : {0, 3}) {
        TNPDiff diff;
        diff.SetTuning({.rows = TUse::Always});
        int calls = 0;
        diff.SetProcessMessages([&] {
            if (calls++ == callsBefore)
                diff.Cancel();
        });
        EXPECT_FALSE(diff.Execute(a, b));
        EXPECT_EQ(diff.Count(), 0);
        calls = 0;
        diff.SetProcessMessages([&] {
            if (calls++ == callsBefore)
                throw std::runtime_error("stop");
        });
        EXPECT_THROW(diff.Execute(a, b), std::runtime_error);
        diff.SetProcessMessages({});
        ASSERT_TRUE(diff.Execute(a, b));
        EXPECT_EQ(enginechecks::RecordsDifference(diff, undisturbed), "");
    }
}

namespace {

// The tunings that the planner must not tell apart from TTuning::Plain(): each strategy forced
// on every range where it can tell the answer, all of them at once, and the program's default.
struct TForced {
    const char* name;
    TTuning tuning;
};
TTuning PlainWith(void (*change)(TTuning&))
{
    TTuning t = TTuning::Plain();
    change(t);
    return t;
}
const TForced ForcedTunings[] = {
    {"disjoint", PlainWith([](TTuning& t) { t.disjoint = TUse::Always; })},
    {"rows", PlainWith([](TTuning& t) { t.rows = TUse::Always; })},
    {"wide rows", PlainWith([](TTuning& t) {
         t.rows = TUse::Always;
         t.wideRowSteps = true;
     })},
    {"events", PlainWith([](TTuning& t) { t.events = TUse::Always; })},
    {"events after 15", PlainWith([](TTuning& t) {
         t.events = TUse::Auto;
         t.eventsFrom = 0;
         t.eventsAfter = 15;
     })},
    {"second thread", PlainWith([](TTuning& t) { t.secondThread = TUse::Always; })},
    {"nd rows", PlainWith([](TTuning& t) { t.ndRows = TUse::Always; })},
    {"nd rows weighed early", PlainWith([](TTuning& t) {
         t.ndRows = TUse::Auto;
         t.ndRowsFrom = 0;
         t.ndRowsAfter = 1;
         t.ndRowsWordCost = 0;
         t.ndRowsSetAside = 0;
     })},
    {"three threads ahead, short ranges solved whole", PlainWith([](TTuning& t) {
         t.secondThread = TUse::Always;
         t.aheadThreads = 3;
         t.aheadFrom = 16;
         t.aheadWhole = 8;
     })},
    {"events, halves of the band on two threads", PlainWith([](TTuning& t) {
         t.events = TUse::Always;
         t.secondThread = TUse::Always;
         t.aheadThreads = 3;
         t.eventsPartnerFrom = 0;
         t.eventsPartnerCores = 1;
     })},
    {"all", PlainWith([](TTuning& t) {
         t.disjoint = t.rows = t.events = t.secondThread = t.ndRows = TUse::Always;
         t.wideRowSteps = t.vectorSteps = true;
     })},
    {"default", TTuning{}},
};

} // namespace

TEST(EngineProperties, EveryStrategyForcedGivesTheRecordsOfThePlainSearch)
{
    // inputs that reach every strategy: few distinct values (rows, events giving way), lines
    // that occur once with changes scattered (events), blocks that share no value (disjoint),
    // lengths apart either way
    std::mt19937 rng(20270102);
#ifdef NDEBUG
    constexpr int Rounds = 60;
#else
    constexpr int Rounds = 12;
#endif
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::uint32_t> a, b;
        switch (round % 3) {
        case 0: { // few distinct values
            const std::uint32_t distinct = 2 + static_cast<std::uint32_t>(round % 7);
            a.resize(200 + rng() % 1500);
            b.resize(round % 2 ? a.size() : 200 + rng() % 1500);
            for (auto* side : {&a, &b})
                for (std::uint32_t& v : *side)
                    v = rng() % distinct;
            break;
        }
        case 1: // distinct lines, scattered changes
            std::tie(a, b) = ScatteredChanges(rng, 500 + static_cast<int>(rng() % 4000), 1 + round % 20);
            break;
        default: // shared lines between blocks of each side's own
            for (int piece = 0; piece < 40; ++piece) {
                const std::uint32_t shared = rng() % 3;
                a.push_back(shared);
                b.push_back(shared);
                for (unsigned i = rng() % 60; i > 0; --i)
                    a.push_back(100 + rng() % 50);
                for (unsigned j = rng() % 60; j > 0; --j)
                    b.push_back(200 + rng() % 50);
            }
        }
        if (round % 4 == 3)
            std::swap(a, b);
        TNPDiff plain;
        plain.SetTuning(TTuning::Plain());
        ASSERT_TRUE(plain.Execute(a, b));
        for (const TForced& forced : ForcedTunings) {
            TNPDiff diff;
            diff.SetTuning(forced.tuning);
            ASSERT_TRUE(diff.Execute(a, b));
            ASSERT_EQ(enginechecks::RecordsDifference(plain, diff), "")
                << forced.name << ", round " << round << " (" << a.size() << " x " << b.size() << ")";
        }
        // the difference algorithm: its strategy and its vector steps
        TNDDiff ndPlain;
        ndPlain.SetTuning(TTuning::Plain());
        ASSERT_TRUE(ndPlain.Execute(a, b));
        for (const TForced& forced : ForcedTunings) {
            TNDDiff nd;
            nd.SetTuning(forced.tuning);
            ASSERT_TRUE(nd.Execute(a, b));
            ASSERT_EQ(enginechecks::RecordsDifference(ndPlain, nd), "") << "ND " << forced.name << ", round " << round;
        }
    }
}

TEST(EngineProperties, EveryStrategyForcedGivesTheRecordsOfThePlainSearchOnCharacters)
{
    // character mode knows the disjoint ranges and the plain sweeps only: the list strategies
    // forced there change nothing
    std::mt19937 rng(3);
    const char16_t letters[] = u"aAbBcxyz";
    for (int round = 0; round < 400; ++round) {
        std::u16string s1(rng() % 80, u'a'), s2(rng() % 80, u'a');
        for (auto& c : s1)
            c = letters[rng() % 4];
        for (auto& c : s2)
            c = letters[rng() % (round % 2 ? 8 : 4)];
        const bool ignoreCase = round % 3 == 0;
        TNPDiff plain;
        plain.SetTuning(TTuning::Plain());
        ASSERT_TRUE(plain.Execute(s1, s2, ignoreCase));
        for (const TForced& forced : ForcedTunings) {
            TNPDiff diff;
            diff.SetTuning(forced.tuning);
            ASSERT_TRUE(diff.Execute(s1, s2, ignoreCase));
            ASSERT_EQ(enginechecks::RecordsDifference(plain, diff), "") << forced.name << ", round " << round;
        }
    }
}

namespace {

// Two unrelated source-like texts as values: each side's own statements (values of its own,
// nearly all once) between short lines that both sides have, a few of them very often (braces,
// blank lines), others now and then.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> UnrelatedTexts(std::mt19937& rng, int length1,
                                                                                 int length2, int commonPercent)
{
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> texts;
    std::uint32_t own = 1000;
    for (auto [side, length] : {std::pair{&texts.first, length1}, std::pair{&texts.second, length2}})
        for (int i = 0; i < length; ++i) {
            if (static_cast<int>(rng() % 100) < commonPercent) {
                const std::uint32_t r = rng() % 100;
                side->push_back(r < 40 ? 0 : r < 65 ? 1 : r < 80 ? 2 : 3 + r % 9);
            } else {
                side->push_back(rng() % 50 == 0 ? 500 + rng() % 5 : own++); // now and then a statement both have
            }
        }
    return texts;
}

} // namespace

TEST(EngineProperties, EveryStrategyForcedGivesTheRecordsOfThePlainSearchOnUnrelatedTexts)
{
    // the rows with values of which most occur on one side only (columns left out, rows that
    // match nothing), a few frequent ones with masks of their own, lengths apart either way
    std::mt19937 rng(20270103);
#ifdef NDEBUG
    constexpr int Rounds = 16;
#else
    constexpr int Rounds = 4;
#endif
    for (int round = 0; round < Rounds; ++round) {
        const int length1 = 300 + static_cast<int>(rng() % 4000);
        const int length2 = round % 3 == 0 ? length1 : 300 + static_cast<int>(rng() % 4000);
        const auto [a, b] = UnrelatedTexts(rng, length1, length2, 10 + 10 * (round % 6));
        TNPDiff plain;
        plain.SetTuning(TTuning::Plain());
        ASSERT_TRUE(plain.Execute(a, b));
        for (const TForced& forced : ForcedTunings) {
            TNPDiff diff;
            diff.SetTuning(forced.tuning);
            ASSERT_TRUE(diff.Execute(a, b));
            ASSERT_EQ(enginechecks::RecordsDifference(plain, diff), "")
                << forced.name << ", round " << round << " (" << a.size() << " x " << b.size() << ")";
        }
    }
}

TEST(EngineProperties, UnrelatedTextsShowProgressAndCanBeCancelled)
{
    // the rows take these (the default tuning): the hook sees the progress rise, and a cancel
    // from it ends the run with an empty engine that can run again
    std::mt19937 rng(33);
    const auto [a, b] = UnrelatedTexts(rng, 30000, 29000, 30);
    TNPDiff plain;
    plain.SetTuning({.rows = TUse::Never, .events = TUse::Never});
    ASSERT_TRUE(plain.Execute(a, b));
    TNPDiff diff;
    std::vector<double> seen;
    diff.SetProcessMessages([&] { seen.push_back(diff.Progress()); });
    ASSERT_TRUE(diff.Execute(a, b));
    EXPECT_EQ(enginechecks::RecordsDifference(plain, diff), "");
    ASSERT_GE(seen.size(), 3u);
    // an estimate: it may fall back a little where a finished range cost more than foreseen, but
    // it rises along the rows and ends near the whole
    std::size_t rises = 0;
    for (std::size_t i = 1; i < seen.size(); ++i)
        rises += seen[i] > seen[i - 1];
    EXPECT_GT(rises, seen.size() * 3 / 4);
    EXPECT_LT(seen.front(), 0.1);
    EXPECT_GT(seen.back(), 0.9);
    EXPECT_LE(seen.back(), 1.0);
    for (const std::size_t callsBefore : {std::size_t{0}, seen.size() / 2}) {
        std::size_t calls = 0;
        diff.SetProcessMessages([&] {
            if (calls++ == callsBefore)
                diff.Cancel();
        });
        EXPECT_FALSE(diff.Execute(a, b));
        EXPECT_EQ(diff.Count(), 0);
    }
    diff.SetProcessMessages({});
    ASSERT_TRUE(diff.Execute(a, b));
    EXPECT_EQ(enginechecks::RecordsDifference(plain, diff), "");
}

// Random inputs over a small alphabet: every run must describe a complete alignment.

#include "EngineChecks.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace textdiff;

namespace {

// Keeps two rows of the usual table instead of all of them: prev covers the first i - 1 elements
// of a, cur the first i. For {0, 1, 0} and {1, 0} the result is 2.
int LcsLength(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::vector<int> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    // The last swap has moved the finished row into prev; with an empty a it is still all zeros.
    return prev[b.size()];
}

// Lengths run from 0 to maxLen, so empty lists are tested too.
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
    // The fixed seed repeats the same inputs in each run, so a reported round can be reproduced.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 4000; ++round) {
        // Two to five distinct values force many repeated elements, where alignments are
        // ambiguous.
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
        // NP may find fewer matches than the longest common subsequence, but more would be
        // impossible; ND below must reach it exactly.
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
        // The remainder stays below 5 and so off the terminating NUL of letters.
        for (auto& c : s1)
            c = letters[rng() % 5];
        for (auto& c : s2)
            c = letters[rng() % 5];
        const bool ignoreCase = round % 2 == 1;
        // Folding A to Z is enough, as the inputs hold no other capitals.
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        auto equalAt = [&](int i, int j) {
            // Positions count from 1 in character mode, matching the 1 passed to AlignmentFault;
            // list mode above passes 0.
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

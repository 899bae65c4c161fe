// The band search driven by events against the plain sweeps: the same first cut on every
// input, and the same records from the whole engine, with and without the second thread.

#include "support/EngineChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

using namespace textdiff;

namespace {

struct TInputKind {
    const char* name;
    int length;                     // of the first list, before changes
    int changes;                    // places changed
    int longestRun;                 // elements inserted, deleted or replaced at one place: 1 .. longestRun
    int alphabet;                   // 0: every original line distinct (new lines too), else values drawn from so many
    int inserts, deletes, replaces; // weights of the kinds of change
};

// A first list and a second made from it by scattered changes.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> MakePair(std::mt19937& rng, const TInputKind& kind)
{
    std::uint32_t fresh = 1000000; // values that occur nowhere else
    auto value = [&](std::uint32_t original) {
        return kind.alphabet == 0 ? original : original % static_cast<std::uint32_t>(kind.alphabet);
    };
    std::vector<std::uint32_t> a;
    for (int i = 0; i < kind.length; ++i)
        a.push_back(value(kind.alphabet == 0 ? static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(rng())));
    // where changes start, in ascending order
    std::vector<int> at;
    for (int c = 0; c < kind.changes && kind.length > 0; ++c)
        at.push_back(static_cast<int>(rng() % static_cast<unsigned>(kind.length + 1)));
    std::sort(at.begin(), at.end());
    std::vector<std::uint32_t> b;
    std::size_t next = 0;
    const int weights = kind.inserts + kind.deletes + kind.replaces;
    for (int i = 0; i <= kind.length;) {
        if (next < at.size() && at[next] <= i) {
            ++next;
            const int run = 1 + static_cast<int>(rng() % static_cast<unsigned>(kind.longestRun));
            const int pick = static_cast<int>(rng() % static_cast<unsigned>(weights));
            if (pick < kind.inserts) {
                for (int r = 0; r < run; ++r)
                    b.push_back(value(kind.alphabet == 0 ? fresh++ : static_cast<std::uint32_t>(rng())));
            } else {
                const bool replace = pick >= kind.inserts + kind.deletes;
                for (int r = 0; r < run && i < kind.length; ++r, ++i)
                    if (replace)
                        b.push_back(value(kind.alphabet == 0 ? fresh++ : static_cast<std::uint32_t>(rng())));
            }
            continue;
        }
        if (i < kind.length)
            b.push_back(a[static_cast<std::size_t>(i)]);
        ++i;
    }
    return {a, b};
}

const TInputKind Kinds[] = {
    {"scattered single changes over distinct lines", 3000, 40, 1, 0, 1, 1, 2},
    {"runs of inserts and deletes", 3000, 25, 30, 0, 1, 1, 0},
    {"inserts only (the second list longer)", 2000, 30, 12, 0, 1, 0, 0},
    {"deletes only (the second list shorter)", 2000, 30, 12, 0, 0, 1, 0},
    {"many changes, short lists", 300, 120, 3, 0, 1, 1, 1},
    {"few distinct values", 1500, 60, 4, 20, 1, 1, 2},
    {"two distinct values", 600, 30, 3, 2, 1, 1, 1},
    {"distinct lines with copies", 2500, 30, 2, 900, 1, 1, 2},
    {"tiny lists", 3, 2, 2, 0, 1, 1, 1},
    {"tiny lists of two values", 4, 3, 2, 2, 1, 1, 1},
};

} // namespace

TEST(BandEvents, FindTheCutOfThePlainSweeps)
{
    // the first cut of a whole-list search, events from the second sweep (Always) and from the
    // sixteenth (Auto), against the plain sweeps; both directions (delta of either sign)
    std::mt19937 rng(20261216);
#ifdef NDEBUG
    constexpr int Rounds = 60;
#else
    constexpr int Rounds = 10;
#endif
    for (const TInputKind& kind : Kinds) {
        for (int round = 0; round < Rounds; ++round) {
            auto [a, b] = MakePair(rng, kind);
            if (round % 2)
                std::swap(a, b);
            std::int32_t px = 0, py = 0;
            const bool found = TNPDiff::FirstCut(a, b, TTuning::Plain(), px, py);
            for (const TUse use : {TUse::Always, TUse::Auto}) {
                std::int32_t x = -7, y = -7;
                ASSERT_EQ(TNPDiff::FirstCut(a, b, {.events = use, .eventsAfter = 15}, x, y), found)
                    << kind.name << ", round " << round;
                if (found) {
                    ASSERT_EQ(std::make_pair(x, y), std::make_pair(px, py))
                        << kind.name << ", round " << round << ", " << a.size() << " x " << b.size();
                }
            }
        }
    }
}

TEST(BandEvents, GiveTheRecordsOfThePlainSweeps)
{
    // the whole engine: every range's cut by events (Always) or by the plain sweeps, on one
    // thread and with the second thread's help (which searches ahead with events too)
    std::mt19937 rng(7);
#ifdef NDEBUG
    constexpr int Rounds = 12;
#else
    constexpr int Rounds = 3;
#endif
    for (const TInputKind& kind : Kinds) {
        for (int round = 0; round < Rounds; ++round) {
            auto [a, b] = MakePair(rng, kind);
            if (round % 2)
                std::swap(a, b);
            TNPDiff plain;
            plain.SetTuning({.events = TUse::Never, .secondThread = TUse::Never});
            ASSERT_TRUE(plain.Execute(a, b));
            for (const TUse helper : {TUse::Never, TUse::Always}) {
                TNPDiff events;
                events.SetTuning({.events = TUse::Always, .secondThread = helper});
                ASSERT_TRUE(events.Execute(a, b));
                ASSERT_EQ(enginechecks::RecordsDifference(plain, events), "")
                    << kind.name << ", round " << round << ", second thread " << (helper == TUse::Always);
            }
        }
    }
    // empty and one-element sides
    const std::vector<std::uint32_t> none, one{5}, some{5, 6, 5, 7};
    for (const auto* a : {&none, &one, &some})
        for (const auto* b : {&none, &one, &some}) {
            TNPDiff plain, events;
            plain.SetTuning({.events = TUse::Never});
            events.SetTuning({.events = TUse::Always});
            ASSERT_TRUE(plain.Execute(*a, *b));
            ASSERT_TRUE(events.Execute(*a, *b));
            EXPECT_EQ(enginechecks::RecordsDifference(plain, events), "") << a->size() << " x " << b->size();
        }
}

namespace {

// a partner for every offer, on a thread of its own that has started when the offer returns
struct TThreadPartners final : TBandEventsPartners {
    std::vector<std::thread> threads;
    bool Offer(TBandEvents& events) override
    {
        std::atomic<bool> started{false};
        threads.emplace_back([&events, &started] {
            started = true;
            events.ServeParts();
        });
        while (!started)
            std::this_thread::yield();
        return true;
    }
    int Withdraw(TBandEvents&) override { return 0; }
    ~TThreadPartners()
    {
        for (std::thread& t : threads)
            t.join();
    }
};

} // namespace

TEST(BandEvents, HalvesOnTwoThreadsFindTheCutOfOneThread)
{
    // the first cut with a partner sweeping one half of the band from the first sweep by
    // events on, against the plain sweeps; events from the second sweep (Always) and from the
    // sixteenth, handing back where they do not pay (Auto)
    std::mt19937 rng(20270102);
#ifdef NDEBUG
    constexpr int Rounds = 16;
#else
    constexpr int Rounds = 4;
#endif
    int shared = 0;
    for (const TInputKind& kind : Kinds) {
        for (int round = 0; round < Rounds; ++round) {
            auto [a, b] = MakePair(rng, kind);
            if (round % 2)
                std::swap(a, b);
            std::int32_t px = 0, py = 0;
            const bool found = TNPDiff::FirstCut(a, b, TTuning::Plain(), px, py);
            for (const TUse use : {TUse::Always, TUse::Auto}) {
                TThreadPartners partners;
                std::int32_t x = -7, y = -7, sweeps = 0;
                ASSERT_EQ(TNPDiff::FirstCut(a, b, {.events = use, .eventsAfter = 15, .eventsPartnerFrom = 0}, x, y,
                                            nullptr, &partners, &sweeps),
                          found)
                    << kind.name << ", round " << round;
                if (found) {
                    ASSERT_EQ(std::make_pair(x, y), std::make_pair(px, py))
                        << kind.name << ", round " << round << ", " << a.size() << " x " << b.size();
                }
                shared += sweeps > 0;
            }
        }
    }
    // the searches of more than a few sweeps by events did share them (a third of all here,
    // a partner's thread permitting)
    EXPECT_GT(shared, Rounds);
}

TEST(BandEvents, HalvesOnTwoThreadsGiveTheRecordsOfOneThread)
{
    // the whole engine, every range by events with the threads ahead lending themselves for
    // half the sweeps, against the records of one thread
    std::mt19937 rng(33);
#ifdef NDEBUG
    constexpr int Rounds = 6;
#else
    constexpr int Rounds = 2;
#endif
    for (const TInputKind& kind : Kinds) {
        for (int round = 0; round < Rounds; ++round) {
            auto [a, b] = MakePair(rng, kind);
            if (round % 2)
                std::swap(a, b);
            TNPDiff alone;
            alone.SetTuning({.events = TUse::Always, .secondThread = TUse::Never});
            ASSERT_TRUE(alone.Execute(a, b));
            for (const int threads : {1, 3}) {
                TNPDiff halves;
                halves.SetTuning({.events = TUse::Always,
                                  .secondThread = TUse::Always,
                                  .aheadThreads = threads,
                                  .eventsPartnerFrom = 0,
                                  .eventsPartnerCores = 1});
                ASSERT_TRUE(halves.Execute(a, b));
                ASSERT_EQ(enginechecks::RecordsDifference(alone, halves), "")
                    << kind.name << ", round " << round << ", " << threads << " threads ahead";
            }
        }
    }
}

TEST(BandEvents, CarryScatteredChangesToTheMeetingOnLongRanges)
{
    // With scattered changes of distinct lines the events of a sweep grow with the range's
    // length, the plain steps with the sweep: weighed at a fixed sweep, a long range looks
    // costly early on and went by the plain sweeps from there (10,000,000 lines / 1 % took ten
    // times as long). Here the cost is weighed from sweep 320 of 640,000 elements, about as
    // early for the length as sweep 2,048 of 4,000,000: the events must still carry the search
    // to the meeting.
    std::mt19937 rng(1010);
    const auto [a, b] = MakePair(rng, {"1 % of distinct lines", 320000, 3200, 2, 0, 1, 1, 2});
    std::int32_t px = 0, py = 0;
    ASSERT_TRUE(TNPDiff::FirstCut(a, b, TTuning::Plain(), px, py));
    std::int32_t x = -7, y = -7, handedBackAt = -7;
    ASSERT_TRUE(TNPDiff::FirstCut(a, b, {.eventsAfter = 255, .eventsCostFrom = 320}, x, y, &handedBackAt));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(px, py));
    EXPECT_EQ(handedBackAt, -1);
}

TEST(BandEvents, LongListsWithTheDefaults)
{
    // lists long enough for events and the second thread in Auto mode: 1 % of 200,000 distinct
    // lines changed, and a repetitive pair where the events give way to the shared search
    std::mt19937 rng(99);
    for (const TInputKind& kind : {TInputKind{"1 % of distinct lines", 200000, 2000, 2, 0, 1, 1, 2},
                                   TInputKind{"20 distinct values", 6000, 300, 3, 20, 1, 1, 2}}) {
        const auto [a, b] = MakePair(rng, kind);
        TNPDiff plain, events, halves;
        plain.SetTuning({.events = TUse::Never});
        ASSERT_TRUE(plain.Execute(a, b));
        ASSERT_TRUE(events.Execute(a, b));
        EXPECT_EQ(enginechecks::RecordsDifference(plain, events), "") << kind.name;
        // and with the halves of the band on two threads from ranges of 20,000 elements
        halves.SetTuning({.eventsPartnerFrom = 20000, .eventsPartnerCores = 1});
        ASSERT_TRUE(halves.Execute(a, b));
        EXPECT_EQ(enginechecks::RecordsDifference(plain, halves), "") << kind.name << ", halves";
    }
}

TEST(BandEvents, CancelDuringTheSearchLeavesAnEmptyEngine)
{
    // two lists that share a few values only: the paths meet after some 2,000 sweeps, all but
    // the first by events, which ask the hook on the way
    std::vector<std::uint32_t> a, b;
    for (std::uint32_t i = 0; i < 4000; ++i) {
        a.push_back(2 * i);
        b.push_back(i % 1000 == 500 ? 2 * i : 2 * i + 1);
    }
    TNPDiff undisturbed;
    undisturbed.SetTuning({.events = TUse::Never});
    ASSERT_TRUE(undisturbed.Execute(a, b));
    TNPDiff diff;
    diff.SetTuning({.events = TUse::Always, .secondThread = TUse::Never});
    int calls = 0;
    diff.SetProcessMessages([&] {
        ++calls;
        diff.Cancel();
    });
    EXPECT_FALSE(diff.Execute(a, b));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(diff.Cancelled());
    EXPECT_EQ(diff.Count(), 0);
    // the next run is complete again, with the records of the plain sweeps
    diff.SetProcessMessages({});
    ASSERT_TRUE(diff.Execute(a, b));
    EXPECT_EQ(enginechecks::RecordsDifference(diff, undisturbed), "");
}

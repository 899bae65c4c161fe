#pragma once

#include "ClassNumbers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace textdiff {

// The difference algorithm's middle snake of a list range, found from rows of the edit graph
// instead of its diagonal steps.
//
// The steps only find, for each diagonal k, the furthest point of k whose fewest edits from
// the range's start are at most D (forward), or the nearest whose fewest edits to its end are
// (backward). Those come from the longest common subsequences of the prefixes, L(x, y):
// edits(x, y) = x + y - 2 L(x, y), which never falls along a diagonal. The paths first meet at
// step D = ceil(E / 2), E the range's fewest edits, on the highest diagonal of that step where
// the forward point is not before the backward one; so one pass of rows finds E, and one pass
// each way finds the points of step D (the forward one also that of step E - D backward) and
// the diagonal they meet on, as the steps would.
//
// An element whose value the other side of the range lacks never matches: its row (or column)
// leaves L as it is. Those elements are set aside: the rows run over the elements both sides
// have, 64 columns a machine word, and the edits of a set-aside block are added back
// (edits(x, y) = x + y - 2 L of the elements kept before x and y). On two unrelated texts that
// share only short lines this leaves a small share of the edit graph.
struct TNDRowsMeeting {
    bool forward;        // true: the snake ends at (x, x - k); false: it starts there
    std::int32_t k, x;   // relative to the range's start
    std::int32_t edits;  // the range's fewest edits
    std::int32_t before; // of them, those before the snake
};

// Asked after about a million row words (of this range and those before it), told this range's
// row words since the last call; true: give up.
using TNDRowsStop = std::function<bool(double)>;

class TNDRows {
public:
    TNDRows();
    ~TNDRows();
    TNDRows(const TNDRows&) = delete;
    TNDRows& operator=(const TNDRows&) = delete;

    // once per run, with the whole lists
    void Begin(const std::uint32_t* a, std::int32_t size1, const std::uint32_t* b, std::int32_t size2);
    void Release();
    bool Ready() const { return FClass1 != nullptr; }

    // Sets the range's elements aside whose value the other side lacks. lowerBound: at least
    // this many edits (from the values' counts); returns the row words of one pass.
    double Reduce(std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N, std::int64_t& lowerBound);
    // the range of the last Reduce; edits: its fewest edits when known (else -1). Nothing when
    // stopped. twoThreads: a long range's passes each way at once, the second on a thread of its
    // own (stop is asked on the calling thread only).
    std::optional<TNDRowsMeeting> Meeting(std::int32_t edits, const TNDRowsStop& stop, bool twoThreads);

    struct TSide; // one direction's rows and columns

private:
    // one pass of the rows 0 .. rows: the longest common subsequence; with furthest (all rows),
    // also the furthest point of every diagonal within edits (furthest[k + N], -1: none); -1
    // when stopped
    static std::int32_t Pass(const TSide& side, std::int32_t edits, std::int32_t* furthest, const TNDRowsStop& stop,
                             std::int32_t rows, double& sinceStop);
    // both sides' passes, the backward one on a second thread when twoThreads; false when stopped
    bool BothPasses(std::int32_t forwardEdits, std::int32_t* forwardOut, std::int32_t backwardEdits,
                    std::int32_t* backwardOut, std::int32_t forwardRows, std::int32_t backwardRows,
                    const TNDRowsStop& stop, bool twoThreads, std::int32_t& forwardLcs, std::int32_t& backwardLcs);
    void BuildSide(TSide& side, bool reversed);

    const std::uint32_t* FClass1 = nullptr;
    const std::uint32_t* FClass2 = nullptr;
    std::vector<std::uint32_t> FOwn1, FOwn2;
    std::size_t FClassCount = 0;
    std::vector<std::int32_t> FCount1, FCount2, FLocal; // per class; zero (FLocal: -1) between ranges

    // the range
    std::int32_t FM = 0, FN = 0;
    std::vector<std::int32_t> FKept1, FKept2;   // the kept elements' positions in the range
    std::vector<std::int32_t> FValue1, FValue2; // their values numbered within the range
    std::int32_t FValues = 0;
    std::unique_ptr<TSide> FForward, FBackward;
    std::vector<std::int32_t> FFurthest, FFurthestBack;
    std::vector<std::int32_t> FPrefix, FPrefixBack;
    double FSinceStop = 0; // row words since stop was last asked, of this range and those before
};

} // namespace textdiff

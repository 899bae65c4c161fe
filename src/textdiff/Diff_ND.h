#pragma once

#include "DiffEngine.h"
#include "Diff_NDRows.h"

namespace textdiff {

// The difference engine: O(ND) with the split at a middle snake. Always finds the
// alignment with the most matches.
class TNDDiff : public TDiffEngine {
public:
    bool Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2) override;
    bool Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase) override;

    // true when this processor can take the vector steps (TTuning::vectorSteps: whole steps in
    // vector registers, the same values and the same cut as one diagonal after another)
    static bool VectorStepsAvailable();
    // the diagonals a vector step takes at a time on this processor: 16 with AVX-512, 8 with
    // AVX2, 0 without vector steps
    static int VectorStepLanes();

private:
    void InitDiagonals(std::int32_t maxD, std::int32_t M, std::int32_t N);
    // M, N: the lengths left after the common ends; L1, L2: the whole inputs
    void AllocateBuffers(std::int32_t M, std::int32_t N, std::int32_t L1, std::int32_t L2);
    // both modes: the published Execute overloads only choose how the inputs are read
    template <class Access> bool Run(const Access& acc);
    // edits: the range's fewest edits where known, else -1
    template <class Access>
    void RecursiveDiff(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                       std::int32_t edits = -1);
    // Solves the left part of a range cut by its middle snake, then the right part
    // (recurse(offset1, offset2, length1, length2, part): part 0 the left, 1 the right).
    template <class Recurse>
    void Split(std::int32_t o1, std::int32_t o2, std::int32_t m1, std::int32_t n1, std::int32_t r1, std::int32_t r2,
               std::int32_t m2, std::int32_t n2, std::int32_t M, std::int32_t N, Recurse recurse);
    template <class Access>
    bool MiddleSnake(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                     std::int32_t edits);
    // The middle snake from rows of the edit graph (TTuning::ndRows), at step D of the plain
    // search (0: before it, without weighing), which expects to meet at step meetEstimate;
    // true when the range is solved (or the run stopped).
    bool RowsSolve(const TListAccess& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                   std::int32_t edits, std::int32_t D, double meetEstimate);
    // the step of a range's plain search where the rows are weighed (-1: never)
    std::int32_t RowsWeighedAt(std::int32_t M, std::int32_t N, std::int32_t edits) const;
    // the split at a middle snake that ends at (xe, ye) / starts at (x, y)
    template <class Access, class Recurse>
    void ForwardMeeting(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                        std::int32_t xe, std::int32_t ye, Recurse recurse);
    template <class Access, class Recurse>
    void BackwardMeeting(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                         std::int32_t x, std::int32_t y, Recurse recurse);

    TDiagBuffer FDiagBuffer, bDiagBuffer;
    TDiagBuffer FSnakeLanes;       // the vector steps' list of diagonals whose snakes go on
    std::int32_t* fDiag = nullptr; // indexed by diagonal
    std::int32_t* bDiag = nullptr;
    TNDRows FRows;
    bool FRowsReduced = false; // the range being searched has been set out in FRows
    double FRowsWords = 0;     // its row words a pass
    std::int64_t FRowsLowerBound = 0;
};

} // namespace textdiff

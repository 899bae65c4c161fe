#pragma once

#include "DiffEngine.h"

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

private:
    void InitDiagonals(std::int32_t maxD, std::int32_t M, std::int32_t N);
    // M, N: the lengths left after the common ends; L1, L2: the whole inputs
    void AllocateBuffers(std::int32_t M, std::int32_t N, std::int32_t L1, std::int32_t L2);
    // both modes: the published Execute overloads only choose how the inputs are read
    template <class Access> bool Run(const Access& acc);
    template <class Access>
    void RecursiveDiff(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N);
    // Solves the left part of a range cut by its middle snake, then the right part.
    template <class Recurse>
    void Split(std::int32_t o1, std::int32_t o2, std::int32_t m1, std::int32_t n1, std::int32_t r1, std::int32_t r2,
               std::int32_t m2, std::int32_t n2, std::int32_t M, std::int32_t N, Recurse recurse);
    template <class Access>
    bool MiddleSnake(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N);

    TDiagBuffer FDiagBuffer, bDiagBuffer;
    TDiagBuffer FSnakeLanes;       // the vector steps' list of diagonals whose snakes go on
    std::int32_t* fDiag = nullptr; // indexed by diagonal
    std::int32_t* bDiag = nullptr;
};

} // namespace textdiff

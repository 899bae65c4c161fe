#pragma once

#include "DiffEngine.h"

namespace textdiff {

// The sequence comparison engine: O(NP) band sweeps from both ends at once; where the
// two paths meet, the range is cut in two and both parts go onto a work list.
// Fast, but not always the alignment with the most matches.
class TNPDiff : public TDiffEngine {
public:
    bool Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2) override;
    bool Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase) override;

private:
    struct TPendingRange {
        std::int32_t offset1, offset2, len1, len2;
    };

    // both modes: the published Execute overloads only choose how the inputs are read
    template <class Access> bool Run(const Access& acc);
    template <class Access>
    void DiffRange(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N);
    void PushRange(std::int32_t o1, std::int32_t o2, std::int32_t m, std::int32_t n)
    {
        FDiffList.push_back({o1, o2, m, n});
    }
    void InitDiagonals(std::int32_t M, std::int32_t N);
    template <class Access>
    void SolveDisjoint(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N);

    std::vector<TPendingRange> FDiffList;
    std::vector<TPendingRange> FDisjointList; // the parts of a range that shares no value
    TDiagBuffer DiagBufferF, DiagBufferB;
    std::int32_t* DiagF = nullptr; // indexed by diagonal
    std::int32_t* DiagB = nullptr;
};

} // namespace textdiff

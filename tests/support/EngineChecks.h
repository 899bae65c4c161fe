#pragma once
// The alignment check shared by the engine tests, the fuzz harness and the fuzz replay.

#include "textdiff/DiffTypes.h"

#include <string>

namespace enginechecks {

// What is wrong with the records of a finished run over m and n elements, or "" when nothing
// is: taken in order, the records must name every element of each input once and in order
// (positions from base: 0 in list mode, 1 in character mode), every match must pair elements
// that equalAt(i, j) calls equal, and the counters must equal the number of records of each kind.
// Engine is an engine or the facade: anything with CompareList() and DiffStats().
template <class Engine, class EqualAt>
std::string AlignmentFault(const Engine& engine, int m, int n, int base, EqualAt equalAt)
{
    int next1 = base, next2 = base;
    textdiff::TDiffStats counted;
    int index = -1;
    auto at = [&index] { return "record " + std::to_string(index) + ": "; };
    for (const textdiff::TCompareRec& r : engine.CompareList()) {
        ++index;
        if (r.Kind != textdiff::ckAdd && r.oldIndex1 != next1++)
            return at() + "oldIndex1 is " + std::to_string(r.oldIndex1) + ", expected " + std::to_string(next1 - 1);
        if (r.Kind != textdiff::ckDelete && r.oldIndex2 != next2++)
            return at() + "oldIndex2 is " + std::to_string(r.oldIndex2) + ", expected " + std::to_string(next2 - 1);
        switch (r.Kind) {
        case textdiff::ckNone:
            ++counted.matches;
            if (!equalAt(r.oldIndex1, r.oldIndex2))
                return at() + "a match of unequal elements";
            break;
        case textdiff::ckAdd:
            ++counted.adds;
            break;
        case textdiff::ckDelete:
            ++counted.deletes;
            break;
        case textdiff::ckModify:
            ++counted.modifies;
            break;
        default:
            return at() + "an unknown kind";
        }
    }
    if (next1 != base + m || next2 != base + n)
        return "the records end at " + std::to_string(next1) + "/" + std::to_string(next2) + ", not at " +
               std::to_string(base + m) + "/" + std::to_string(base + n);
    const textdiff::TDiffStats s = engine.DiffStats();
    if (s.matches != counted.matches || s.adds != counted.adds || s.deletes != counted.deletes ||
        s.modifies != counted.modifies)
        return "the counters differ from the record kinds";
    return {};
}

} // namespace enginechecks

namespace enginechecks {

// Where the records or counters of two runs differ, or "" when they are the same.
template <class EngineA, class EngineB> std::string RecordsDifference(const EngineA& a, const EngineB& b)
{
    const auto& ra = a.CompareList();
    const auto& rb = b.CompareList();
    for (std::size_t i = 0; i < ra.size() && i < rb.size(); ++i) {
        const textdiff::TCompareRec& x = ra[i];
        const textdiff::TCompareRec& y = rb[i];
        if (x.Kind != y.Kind || x.oldIndex1 != y.oldIndex1 || x.oldIndex2 != y.oldIndex2 || x.int1 != y.int1 ||
            x.int2 != y.int2 || x.chr1 != y.chr1 || x.chr2 != y.chr2)
            return "record " + std::to_string(i) + " differs";
    }
    if (ra.size() != rb.size())
        return std::to_string(ra.size()) + " records against " + std::to_string(rb.size());
    const textdiff::TDiffStats s = a.DiffStats(), t = b.DiffStats();
    if (s.matches != t.matches || s.adds != t.adds || s.deletes != t.deletes || s.modifies != t.modifies)
        return "the counters differ";
    return {};
}

} // namespace enginechecks

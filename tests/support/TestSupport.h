#pragma once

#include "textdiff/Diff.h"

#include <string>
#include <vector>

namespace testsupport {

// "abc" -> {'a', 'b', 'c'}: letters stand for element values
inline std::vector<std::uint32_t> Values(const std::string& letters)
{
    return {letters.begin(), letters.end()};
}

// Records as "N(i,j) M(i,j) D(i) A(>j)": the indexes a reader may rely on.
template <class Engine> std::string Describe(const Engine& engine)
{
    std::string out;
    for (int i = 0; i < engine.Count(); ++i) {
        const textdiff::TCompareRec r = engine.Compares(i);
        if (!out.empty())
            out += ' ';
        switch (r.Kind) {
        case textdiff::ckNone:
            out += "N(" + std::to_string(r.oldIndex1) + "," + std::to_string(r.oldIndex2) + ")";
            break;
        case textdiff::ckModify:
            out += "M(" + std::to_string(r.oldIndex1) + "," + std::to_string(r.oldIndex2) + ")";
            break;
        case textdiff::ckDelete:
            out += "D(" + std::to_string(r.oldIndex1) + ")";
            break;
        case textdiff::ckAdd:
            out += "A(>" + std::to_string(r.oldIndex2) + ")";
            break;
        }
    }
    return out;
}

// matches/adds/deletes/modifies
inline std::string Counters(const textdiff::TDiffStats& s)
{
    return std::to_string(s.matches) + "/" + std::to_string(s.adds) + "/" + std::to_string(s.deletes) + "/" +
           std::to_string(s.modifies);
}

} // namespace testsupport

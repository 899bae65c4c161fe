#pragma once
// Checks shared by the libFuzzer harness and the regression test: any input bytes must give
// complete alignments from both engines in both modes, and consistent line hashes.

#include "textdiff/Diff.h"
#include "textdiff/HashUnit.h"
#include "textdiff/LineClasses.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzchecks {

inline void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

template <class Diff>
void CheckRecords(const Diff& diff, int m, int n, int base)
{
    int next1 = base, next2 = base;
    textdiff::TDiffStats counted;
    for (const textdiff::TCompareRec& r : diff.CompareList()) {
        if (r.Kind != textdiff::ckAdd)
            Require(r.oldIndex1 == next1++, "first-side indexes in order");
        if (r.Kind != textdiff::ckDelete)
            Require(r.oldIndex2 == next2++, "second-side indexes in order");
        switch (r.Kind) {
        case textdiff::ckNone: ++counted.matches; break;
        case textdiff::ckAdd: ++counted.adds; break;
        case textdiff::ckDelete: ++counted.deletes; break;
        case textdiff::ckModify: ++counted.modifies; break;
        }
    }
    Require(next1 == base + m && next2 == base + n, "every element aligned");
    const auto s = diff.DiffStats();
    Require(s.matches == counted.matches && s.adds == counted.adds && s.deletes == counted.deletes &&
                s.modifies == counted.modifies,
            "counters equal the record kinds");
}

inline void CheckInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    // byte 0: alphabet size and options; byte 1: where the first input ends
    const unsigned alphabet = 2 + data[0] % 14;
    const bool ignoreCase = data[0] & 0x40, ignoreWhitespace = data[0] & 0x80;
    data += 2;
    size -= 2;
    const std::size_t split = size ? data[-1] % (size + 1) : 0;
    std::vector<std::uint32_t> a, b;
    for (std::size_t i = 0; i < size; ++i)
        (i < split ? a : b).push_back(data[i] % alphabet);
    const int m = static_cast<int>(a.size()), n = static_cast<int>(b.size());

    textdiff::TDiff diff;
    for (const auto alg : {textdiff::algNP, textdiff::algND}) {
        Require(diff.Execute(a, b, alg), "list run");
        CheckRecords(diff, m, n, 0);
        for (const auto& r : diff.CompareList())
            if (r.Kind == textdiff::ckNone)
                Require(a[static_cast<std::size_t>(r.oldIndex1)] == b[static_cast<std::size_t>(r.oldIndex2)],
                        "matches pair equal values");
    }

    // character mode on the raw bytes taken as UTF-16 code units
    std::u16string s1, s2;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        (i < split ? s1 : s2).push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    for (const auto alg : {textdiff::algNP, textdiff::algND}) {
        Require(diff.Execute(s1, s2, alg, ignoreCase), "character run");
        CheckRecords(diff, static_cast<int>(s1.size()), static_cast<int>(s2.size()), 1);
    }

    // hashes and classes agree with each other
    textdiff::TLineClasses classes(ignoreCase, ignoreWhitespace);
    const auto c1 = classes.Add(s1), c2 = classes.Add(s2);
    std::u16string n1, n2;
    const bool sameText = textdiff::NormalizeLine(s1, ignoreCase, ignoreWhitespace, n1) ==
                          textdiff::NormalizeLine(s2, ignoreCase, ignoreWhitespace, n2);
    Require((c1 == c2) == sameText, "classes follow the normalized text");
    if (sameText)
        Require(textdiff::LineHash(s1, ignoreCase, ignoreWhitespace) ==
                    textdiff::LineHash(s2, ignoreCase, ignoreWhitespace),
                "equal texts hash alike");
}

} // namespace fuzzchecks
